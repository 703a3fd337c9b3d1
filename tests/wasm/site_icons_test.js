// The site's icons, kept in site/icons/, are what the engine module draws today: each file
// holds, byte for byte, the chunks scripts/web-icons.js writes, and the folder holds no other
// file. The compressed stream is compared as its inflated bytes, the rows of pixels, since
// another zlib may pack the same rows otherwise.
//
// usage: node --no-experimental-fetch site_icons_test.js EGG_ENGINE_JS ICONS_DIR
'use strict';

const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const {crc32, drawIcons} = require('../../scripts/web-icons.js');

const [moduleJs, iconsDir] = process.argv.slice(2);

// A PNG's chunks as [kind, bytes], the image data inflated into one, or null when the bytes
// are no PNG that reads whole (a chunk cut short, a wrong CRC, a stream that does not inflate).
function Chunks(bytes) {
    const kSignature = Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]);
    if (bytes.length < 8 || !bytes.subarray(0, 8).equals(kSignature)) {
        return null;
    }
    const chunks = [];
    const idat = [];
    for (let offset = 8; offset < bytes.length;) {
        if (offset + 12 > bytes.length) {
            return null;
        }
        const length = bytes.readUInt32BE(offset);
        const kind = bytes.toString('latin1', offset + 4, offset + 8);
        if (offset + 12 + length > bytes.length) {
            return null;
        }
        const whole = bytes.subarray(offset, offset + 12 + length);
        if (crc32(whole.subarray(4, 8 + length)) !== whole.readUInt32BE(8 + length)) {
            return null;
        }
        if (kind === 'IDAT') {
            if (idat.length === 0) {
                chunks.push(['IDAT', null]);
            }
            idat.push(whole.subarray(8, 8 + length));
        } else {
            chunks.push([kind, whole]);
        }
        offset += 12 + length;
    }
    try {
        const rows = zlib.inflateSync(Buffer.concat(idat));
        return chunks.map(([kind, data]) => [kind, kind === 'IDAT' ? rows : data]);
    } catch {
        return null;
    }
}

// Why the kept file is not the drawn one, or null when it is.
function Difference(kept, drawn) {
    if (kept.equals(drawn)) {
        return null;
    }
    const want = Chunks(drawn);
    const got = Chunks(kept);
    if (!got) {
        return 'it is no PNG that reads whole';
    }
    if (got.length !== want.length || got.some(([kind], i) => kind !== want[i][0])) {
        return `its chunks are ${got.map(([kind]) => kind).join(' ')}, not ${want.map(([kind]) => kind).join(' ')}`;
    }
    const differing = got.findIndex(([, data], i) => !data.equals(want[i][1]));
    if (differing < 0) {
        return null;  // the same rows, compressed otherwise
    }
    return want[differing][0] === 'IDAT' ? 'its pixels differ' : `its ${want[differing][0]} differs`;
}

async function Main() {
    const engine = await require(path.resolve(moduleJs))();
    const icons = drawIcons(engine);
    let failures = 0;
    for (const [name, drawn] of icons) {
        const file = path.join(iconsDir, name);
        const fault = fs.existsSync(file) ? Difference(fs.readFileSync(file), drawn) : 'it is missing';
        console.log(`${fault ? 'FAIL' : 'ok  '} ${name} (${drawn.length} bytes drawn)${fault ? ': ' + fault : ''}`);
        failures += fault ? 1 : 0;
    }
    for (const name of fs.readdirSync(iconsDir)) {
        if (!icons.has(name)) {
            console.log(`FAIL ${name}: the engine draws no such icon`);
            ++failures;
        }
    }
    if (failures) {
        console.log(`${failures} of the site's icons are not the engine's: draw them again with ` +
                    '`make site-icons` and commit site/icons/');
    }
    process.exit(failures ? 1 : 0);
}

Main().catch(error => {
    console.error(error);
    process.exit(1);
});
