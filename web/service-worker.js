// Keeps the site in the browser once a visit has loaded it, so that the page starts again
// without the network, installed or not. The page registers it once its program is ready,
// naming the program's form (?form=...): only what that visit loads is kept, taken from the
// browser's HTTP cache where the visit left it, so that a first visit fetches nothing twice.
// The build writes the site's version into kVersion: a new site is a new worker, which takes
// every file afresh and drops the old copy once it takes over.
'use strict';

const kVersion = '@SITE_VERSION@';
const kCache = `egg-${kVersion}`;
const kPageFiles = [
    'page.css', 'messages.js', 'page.js', 'egg-worker.js',
    'manifest.webmanifest', 'egg-32.png', 'egg-180.png', 'egg-192.png', 'egg-512.png',
];
const kForms = ['plain', 'simd', 'threads', 'simd-threads'];

function filesOfForm(form) {
    const files = [`program/${form}/egg-page.js`, `program/${form}/egg-page.wasm`];
    if (form.endsWith('threads')) {
        files.push(`program/${form}/egg-page.worker.js`);
    }
    return files;
}

self.addEventListener('install', event => {
    const form = new URL(self.location.href).searchParams.get('form');
    const files = [...kPageFiles, ...(kForms.includes(form) ? filesOfForm(form) : [])];
    event.waitUntil((async () => {
        // A first copy takes what the visit just loaded as it is; a later one, of a new site,
        // asks the server whether each file is still the one the browser holds.
        const older = (await caches.keys()).some(name => name.startsWith('egg-') && name !== kCache);
        const cache = await caches.open(kCache);
        // The page itself by the address it was opened at, which is the copy the browser has.
        const [opener] = await self.clients.matchAll({type: 'window', includeUncontrolled: true});
        const take = async (file, from = file) => {
            const response = await fetch(from, {cache: older ? 'no-cache' : 'force-cache'});
            if (!response.ok) {
                throw new Error(`${from}: ${response.status}`);
            }
            await cache.put(file, response);
        };
        await Promise.all([take('./', opener ? opener.url : './'), ...files.map(file => take(file))]);
        await self.skipWaiting();
    })());
});

self.addEventListener('activate', event => {
    event.waitUntil((async () => {
        for (const name of await caches.keys()) {
            if (name.startsWith('egg-') && name !== kCache) {
                await caches.delete(name);
            }
        }
    })());
});

self.addEventListener('fetch', event => {
    const request = event.request;
    const url = new URL(request.url);
    if (request.method !== 'GET' || url.origin !== self.location.origin) {
        return;
    }
    // The page's address carries the settings; every address of it is the one page.
    const key = request.mode === 'navigate' ? './' : request;
    event.respondWith((async () => {
        const cache = await caches.open(kCache);
        const kept = await cache.match(key, {ignoreSearch: request.mode === 'navigate'});
        return kept || fetch(request);
    })());
});
