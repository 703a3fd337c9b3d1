// The site's server as a static host should be: validators and 304s, compressed bodies for
// those who take them, the isolation headers when asked for, nothing outside the site.
import assert from 'node:assert/strict';
import {mkdtempSync, mkdirSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {after, before, test} from 'node:test';
import zlib from 'node:zlib';

import {serveSite} from '../../scripts/serve-web.mjs';

let site;
let servers = {};
before(async () => {
    site = mkdtempSync(path.join(tmpdir(), 'egg-serve-test-'));
    mkdirSync(path.join(site, 'program'));
    writeFileSync(path.join(site, 'index.html'), '<!doctype html><title>x</title>'.repeat(50));
    writeFileSync(path.join(site, 'program', 'm.wasm'), Buffer.alloc(4096, 7));
    writeFileSync(path.join(site, 'icon.png'), Buffer.alloc(100, 1));
    writeFileSync(path.join(path.dirname(site), 'outside.txt'), 'secret');
    for (const isolated of [true, false]) {
        servers[isolated] = await serveSite(site, 0, {isolated});
    }
});
after(async () => {
    for (const server of Object.values(servers)) {
        await new Promise(resolve => server.close(resolve));
    }
    rmSync(site, {recursive: true, force: true});
    rmSync(path.join(path.dirname(site), 'outside.txt'), {force: true});
});

const get = (isolated, file, headers = {}) =>
    fetch(`http://127.0.0.1:${servers[isolated].address().port}${file}`, {headers});

const kCases = [
    {name: 'the page, gzip taken', file: '/', headers: {'Accept-Encoding': 'gzip'}, status: 200,
     encoding: 'gzip', type: 'text/html; charset=utf-8'},
    {name: 'the page, no encoding taken', file: '/index.html', headers: {'Accept-Encoding': 'identity'},
     status: 200, encoding: null, type: 'text/html; charset=utf-8'},
    {name: 'a module', file: '/program/m.wasm', headers: {'Accept-Encoding': 'gzip, br'}, status: 200,
     encoding: 'gzip', type: 'application/wasm'},
    {name: 'a PNG, compressed already', file: '/icon.png', headers: {'Accept-Encoding': 'gzip'},
     status: 200, encoding: null, type: 'image/png'},
    {name: 'a missing file', file: '/nothing.js', headers: {}, status: 404},
    {name: 'a path out of the site', file: '/%2e%2e/outside.txt', headers: {}, status: 404},
];
for (const c of kCases) {
    for (const isolated of [true, false]) {
        test(`${c.name}${isolated ? ', isolated' : ''}`, async () => {
            const response = await get(isolated, c.file, c.headers);
            assert.equal(response.status, c.status);
            assert.equal(response.headers.get('cross-origin-embedder-policy'), isolated ? 'require-corp' : null);
            assert.equal(response.headers.get('cross-origin-opener-policy'), isolated ? 'same-origin' : null);
            if (c.status !== 200) {
                return;
            }
            assert.equal(response.headers.get('content-type'), c.type);
            assert.equal(response.headers.get('cache-control'), 'no-cache');
            assert.ok(response.headers.get('etag') && response.headers.get('last-modified'));
            // fetch decodes what it is sent; the bytes are the file's either way.
            const body = Buffer.from(await response.arrayBuffer());
            assert.ok(body.length > 0);
            // The same file by its tag: 304, no body; another encoding has another tag.
            const again = await get(isolated, c.file, {...c.headers, 'If-None-Match': response.headers.get('etag')});
            assert.equal(again.status, 304);
            assert.equal((await again.arrayBuffer()).byteLength, 0);
            if (c.encoding) {
                const plain = await get(isolated, c.file, {'Accept-Encoding': 'identity',
                                                           'If-None-Match': response.headers.get('etag')});
                assert.equal(plain.status, 200, 'the identity body has a tag of its own');
            }
        });
    }
}

test('the body sent compressed is the file', async () => {
    const port = servers[true].address().port;
    const http = await import('node:http');
    const raw = await new Promise((resolve, reject) => {
        http.get({port, host: '127.0.0.1', path: '/program/m.wasm', headers: {'Accept-Encoding': 'gzip'}}, response => {
            const chunks = [];
            response.on('data', chunk => chunks.push(chunk));
            response.on('end', () => resolve({headers: response.headers, body: Buffer.concat(chunks)}));
        }).on('error', reject);
    });
    assert.equal(raw.headers['content-encoding'], 'gzip');
    assert.ok(raw.body.length < 4096);
    assert.ok(zlib.gunzipSync(raw.body).equals(Buffer.alloc(4096, 7)));
});

// `make serve-web` on a port another program holds: one line that names the port and
// WEB_PORT, the way to choose another; no stack trace, and a failing exit.
test('a port in use is told in one line naming WEB_PORT', async () => {
    const {spawn} = await import('node:child_process');
    const {fileURLToPath} = await import('node:url');
    const script = fileURLToPath(new URL('../../scripts/serve-web.mjs', import.meta.url));
    const port = servers[true].address().port;
    const child = spawn(process.execPath, [script, site, String(port)]);
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', data => stdout += data);
    child.stderr.on('data', data => stderr += data);
    const code = await new Promise(resolve => child.on('exit', resolve));
    assert.equal(code, 1);
    assert.equal(stdout, '');
    const lines = stderr.trimEnd().split('\n');
    assert.equal(lines.length, 1, stderr);
    assert.match(lines[0], new RegExp(`port ${port}\\b.*in use.*WEB_PORT`));
});
