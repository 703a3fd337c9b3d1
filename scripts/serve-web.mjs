// Serves the web site's folder on 127.0.0.1 with the headers that make the page cross-origin
// isolated (COOP and COEP), which browsers require before they give a page shared memory and
// so threads. Only Node's standard library.
//
// usage: node scripts/serve-web.mjs SITE_DIR [PORT]   (PORT 0 picks a free one)
import {createReadStream, promises as fs} from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

const kTypes = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.mjs': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.wasm': 'application/wasm',
    '.png': 'image/png',
    '.json': 'application/json',
};

// Starts serving; resolves to the server once it listens. Without isolation the headers are
// left out, as a plain static host serves the site.
export function serveSite(root, port = 0, {isolated = true} = {}) {
    const top = path.resolve(root);
    const server = http.createServer(async (request, response) => {
        const headers = {'Cache-Control': 'no-cache'};
        if (isolated) {
            headers['Cross-Origin-Opener-Policy'] = 'same-origin';
            headers['Cross-Origin-Embedder-Policy'] = 'require-corp';
            headers['Cross-Origin-Resource-Policy'] = 'same-origin';
        }
        try {
            const url = new URL(request.url, 'http://127.0.0.1');
            let file = path.join(top, path.normalize(decodeURIComponent(url.pathname)));
            if (file !== top && !file.startsWith(top + path.sep)) {
                throw new Error('outside the site');
            }
            if ((await fs.stat(file)).isDirectory()) {
                file = path.join(file, 'index.html');
            }
            const stat = await fs.stat(file);
            response.writeHead(200, {
                ...headers,
                'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
                'Content-Length': stat.size,
            });
            if (request.method === 'HEAD') {
                response.end();
            } else {
                createReadStream(file).pipe(response);
            }
        } catch {
            response.writeHead(404, {...headers, 'Content-Type': 'text/plain'});
            response.end('not found\n');
        }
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
    const server = await serveSite(root, Number(port || 8000));
    console.log(`Serving ${root} at http://127.0.0.1:${server.address().port}/`);
}
