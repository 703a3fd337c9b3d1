// Keeps the site in the browser once a visit has loaded it, so that the page starts again
// without the network, installed or not. The page registers it once its program is ready,
// naming the program's form (?form=...): only what that visit loads is kept, taken from the
// browser's HTTP cache where the visit left it, so that a first visit fetches nothing twice.
// The build writes the site's version into kVersion, a digest of the site's files: a new site
// is a new worker, which takes every file afresh and drops the old copy once it takes over.
// A file changed on the server in place, under the same version, is found when the page asks
// (see 'check'), and taken with the rest.
//
// Only the app's own addresses are answered from the copy: its page (the scope, or its
// index.html, with any settings) and the files kept. Everything else reaches the server, so
// that a missing file stays a 404 and another page under the scope stays that page.
'use strict';

const kVersion = '@SITE_VERSION@';
const kCache = `egg-${kVersion}`;
const kPageFiles = [
    'page.css', 'messages.js', 'page.js', 'egg-worker.js', 'manifest.webmanifest',
    'icons/egg-32.png', 'icons/egg-180.png', 'icons/egg-192.png', 'icons/egg-512.png',
    'icons/egg-maskable-512.png',
];
const kForms = ['plain', 'simd', 'threads', 'simd-threads'];

function filesOfForm(form) {
    const files = [`program/${form}/egg-page.js`, `program/${form}/egg-page.wasm`];
    if (form.endsWith('threads')) {
        files.push(`program/${form}/egg-page.worker.js`);
    }
    return files;
}

function keptFiles() {
    const form = new URL(self.location.href).searchParams.get('form');
    return [...kPageFiles, ...(kForms.includes(form) ? filesOfForm(form) : [])];
}

const scope = new URL(self.registration.scope);
const kPagePaths = new Set([scope.pathname, `${scope.pathname}index.html`]);
const kFilePaths = new Set(keptFiles().map(file => new URL(file, scope).pathname));

async function take(cache, file, from, mode) {
    const response = await fetch(from, {cache: mode});
    if (!response.ok) {
        throw new Error(`${from}: ${response.status}`);
    }
    await cache.put(file, response);
}

self.addEventListener('install', event => {
    event.waitUntil((async () => {
        // A first copy takes what the visit just loaded as it is; a later one, of a new site,
        // asks the server whether each file is still the one the browser holds.
        const older = (await caches.keys()).some(name => name.startsWith('egg-') && name !== kCache);
        const mode = older ? 'no-cache' : 'force-cache';
        const cache = await caches.open(kCache);
        // The page itself by the address it was opened at, which is the copy the browser has.
        const [opener] = await self.clients.matchAll({type: 'window', includeUncontrolled: true});
        await Promise.all([take(cache, './', opener ? opener.url : './', mode),
                           ...keptFiles().map(file => take(cache, file, file, mode))]);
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

// Whether two responses are the same file: by the server's tag or date where it gives them,
// else by the bytes.
async function sameFile(kept, fresh) {
    for (const header of ['etag', 'last-modified']) {
        const [a, b] = [kept.headers.get(header), fresh.headers.get(header)];
        if (a && b) {
            return a === b;
        }
    }
    const [a, b] = await Promise.all([kept.clone().arrayBuffer(), fresh.clone().arrayBuffer()]);
    return a.byteLength === b.byteLength &&
           new Uint8Array(a).every((byte, i) => byte === new Uint8Array(b)[i]);
}

// Asks the server for each file kept (a 304 where it is unchanged) and, when one has changed,
// takes the new ones, all of them or none: true when the copy was renewed. Offline, or with a
// file missing on the server, the copy stays as it is.
async function renew() {
    const cache = await caches.open(kCache);
    const kept = await cache.keys();
    const changed = [];
    try {
        await Promise.all(kept.map(async request => {
            const fresh = await fetch(request.url, {cache: 'no-cache'});
            const old = await cache.match(request);
            if (!fresh.ok) {
                throw new Error(`${request.url}: ${fresh.status}`);
            }
            if (!old || !await sameFile(old, fresh)) {
                changed.push([request, fresh]);
            }
        }));
    } catch {
        return false;
    }
    for (const [request, fresh] of changed) {
        await cache.put(request, fresh);
    }
    return changed.length > 0;
}

// The page, once it runs, tells which site it came from; it is answered 'newVersion' when the
// copy it would load now is another (a newer worker took over, or files changed in place),
// else 'current'.
self.addEventListener('message', event => {
    if (event.data?.type !== 'check') {
        return;
    }
    event.waitUntil((async () => {
        const newer = event.data.version !== kVersion || await renew();
        event.source.postMessage({type: newer ? 'newVersion' : 'current'});
    })());
});

self.addEventListener('fetch', event => {
    const request = event.request;
    const url = new URL(request.url);
    if (request.method !== 'GET' || url.origin !== scope.origin) {
        return;
    }
    const page = request.mode === 'navigate' && kPagePaths.has(url.pathname);
    if (!page && !kFilePaths.has(url.pathname)) {
        return;
    }
    // The page's address carries the settings; every address of it is the one page.
    event.respondWith((async () => {
        const cache = await caches.open(kCache);
        const kept = await cache.match(page ? './' : request, {ignoreSearch: page});
        return kept || fetch(request);
    })());
});
