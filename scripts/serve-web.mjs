// Serves the web site's folder on 127.0.0.1 as a static host should: with the headers that
// make the page cross-origin isolated (COOP and COEP), which browsers require before they give
// a page shared memory and so threads; with validators (ETag, Last-Modified), so that a
// browser asks whether its copy is current instead of fetching it again; and with compressed
// bodies for the browsers that take them. Only Node's standard library.
//
// usage: node scripts/serve-web.mjs SITE_DIR [PORT]   (PORT 0 picks a free one)
import {createHash} from 'node:crypto';
import {promises as fs} from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import zlib from 'node:zlib';

const kTypes = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.mjs': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.wasm': 'application/wasm',
    '.png': 'image/png',
    '.json': 'application/json',
    '.webmanifest': 'application/manifest+json',
};
// Already compressed: sent as they are.
const kCompressed = new Set(['.png']);

// Each file's body, its compressed body and validators, read once while it stays unchanged.
const files = new Map();

async function siteFile(file) {
    const stat = await fs.stat(file);
    const known = files.get(file);
    if (known && known.mtimeMs === stat.mtimeMs && known.size === stat.size) {
        return known;
    }
    const body = await fs.readFile(file);
    const entry = {
        mtimeMs: stat.mtimeMs,
        size: stat.size,
        body,
        gzip: kCompressed.has(path.extname(file)) ? null : zlib.gzipSync(body, {level: 9}),
        etag: `"${createHash('sha256').update(body).digest('base64url').slice(0, 27)}"`,
        lastModified: stat.mtime.toUTCString(),
    };
    files.set(file, entry);
    return entry;
}

// Starts serving; resolves to the server once it listens. Without isolation the isolation
// headers are left out, as a plain static host serves the site. `log`, when given, gets one
// entry a request: {method, path, status, bytes} with the bytes of the body sent.
export function serveSite(root, port = 0, {isolated = true, log = null} = {}) {
    const top = path.resolve(root);
    const server = http.createServer(async (request, response) => {
        // Every copy is checked with the server before it is used: a new site reaches the
        // browser at once, and an unchanged file costs a 304 without a body.
        const headers = {'Cache-Control': 'no-cache', 'Vary': 'Accept-Encoding'};
        if (isolated) {
            headers['Cross-Origin-Opener-Policy'] = 'same-origin';
            headers['Cross-Origin-Embedder-Policy'] = 'require-corp';
            headers['Cross-Origin-Resource-Policy'] = 'same-origin';
        }
        const url = new URL(request.url, 'http://127.0.0.1');
        const send = (status, more, body) => {
            response.writeHead(status, {...headers, ...more});
            const sent = request.method === 'HEAD' || !body ? 0 : body.length;
            response.end(request.method === 'HEAD' ? undefined : body);
            log?.push({method: request.method, path: url.pathname + url.search, status, bytes: sent});
        };
        let entry;
        try {
            let file = path.join(top, path.normalize(decodeURIComponent(url.pathname)));
            if (file !== top && !file.startsWith(top + path.sep)) {
                throw new Error('outside the site');
            }
            if ((await fs.stat(file)).isDirectory()) {
                file = path.join(file, 'index.html');
            }
            entry = await siteFile(file);
            entry.type = kTypes[path.extname(file)] || 'application/octet-stream';
        } catch {
            send(404, {'Content-Type': 'text/plain'}, Buffer.from('not found\n'));
            return;
        }
        // Each encoding is a representation of its own, with a tag of its own.
        const gzip = entry.gzip && /\bgzip\b/.test(request.headers['accept-encoding'] || '');
        const etag = gzip ? `${entry.etag.slice(0, -1)}-gz"` : entry.etag;
        const validators = {'ETag': etag, 'Last-Modified': entry.lastModified};
        const match = request.headers['if-none-match'];
        const since = request.headers['if-modified-since'];
        if (match ? match.split(/\s*,\s*/).includes(etag) :
                    since && Date.parse(since) >= Math.floor(entry.mtimeMs / 1000) * 1000) {
            send(304, validators, null);
            return;
        }
        const body = gzip ? entry.gzip : entry.body;
        send(200, {
            ...validators,
            'Content-Type': entry.type,
            'Content-Length': body.length,
            ...(gzip ? {'Content-Encoding': 'gzip'} : {}),
        }, body);
    });
    return new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(port, '127.0.0.1', () => resolve(server));
    });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
    const [root, port] = process.argv.slice(2);
    if (!root) {
        console.error('usage: node scripts/serve-web.mjs SITE_DIR [PORT]');
        process.exit(2);
    }
    const number = Number(port || 8000);
    try {
        const server = await serveSite(root, number);
        console.log(`Serving ${root} at http://127.0.0.1:${server.address().port}/`);
    } catch (error) {
        // What the user can do about it, in one line: the port is the Makefile's WEB_PORT.
        const why = {
            EADDRINUSE: 'is in use by another program',
            EACCES: 'is not open to this user',
        }[error.code] || `cannot be listened on (${error.message})`;
        console.error(`serve-web: port ${number} on 127.0.0.1 ${why}: ` +
                      `choose another with WEB_PORT (make serve-web WEB_PORT=${number === 8001 ? 8002 : 8001}).`);
        process.exit(1);
    }
}
