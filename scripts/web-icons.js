// Draws the site's icons: the egg as the desktop program's icon draws it (its radius 15/256 of
// the side, on a transparent ground), drawn by the engine module under node, as PNGs for the
// favicon and the web app manifest, and a maskable one for the launchers that cut icons to
// their own shape. The icons are kept in the repository (site/icons/), which the site's build
// copies; a developer runs this (`make site-icons`) when the engine's pictures change, and
// tests/wasm/site_icons_test.js holds the kept files to what the engine draws.
//
// usage: node --no-experimental-fetch scripts/web-icons.js EGG_ENGINE_JS OUT_DIR
'use strict';

const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const kSides = [32, 180, 192, 512];

// CRC-32 of PNG chunks.
const kCrcTable = Array.from({length: 256}, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) {
        c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    }
    return c >>> 0;
});
function crc32(bytes) {
    let c = 0xFFFFFFFF;
    for (const byte of bytes) {
        c = kCrcTable[(c ^ byte) & 0xFF] ^ (c >>> 8);
    }
    return (c ^ 0xFFFFFFFF) >>> 0;
}

function chunk(kind, data) {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(data.length, 0);
    head.write(kind, 4, 'latin1');
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
    return Buffer.concat([head, data, crc]);
}

// An 8-bit RGBA PNG of the pixels, black made transparent unless the icon is opaque.
function rgbaPng(rgba, side, opaque = false) {
    const rows = Buffer.alloc((side * 4 + 1) * side);
    for (let y = 0; y < side; ++y) {
        for (let x = 0; x < side; ++x) {
            const from = (y * side + x) * 4;
            const to = y * (side * 4 + 1) + 1 + x * 4;
            const black = rgba[from] === 0 && rgba[from + 1] === 0 && rgba[from + 2] === 0;
            rows[to] = rgba[from];
            rows[to + 1] = rgba[from + 1];
            rows[to + 2] = rgba[from + 2];
            rows[to + 3] = black && !opaque ? 0 : 255;
        }
    }
    const header = Buffer.alloc(13);
    header.writeUInt32BE(side, 0);
    header.writeUInt32BE(side, 4);
    header[8] = 8;  // bits per sample
    header[9] = 6;  // RGBA
    return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header),
                          chunk('IDAT', zlib.deflateSync(rows, {level: 9})),
                          chunk('IEND', Buffer.alloc(0))]);
}

// The egg's pixels of side x side, drawn with a radius of that many pixels.
function drawEgg(engine, side, radius) {
    if (engine._egg_draw(side, side, 720, radius, 2.718281828, 2, 1, 1) !== 0) {
        throw new Error(`the icon of ${side} pixels could not be drawn`);
    }
    const at = engine._egg_picture_rgba();
    return Buffer.from(engine.HEAPU8.subarray(at, at + side * side * 4));
}

// How far from the centre the farthest pixel of the egg lies.
function reach(rgba, side) {
    let farthest = 0;
    for (let i = 0; i < side * side; ++i) {
        if (rgba[i * 4] || rgba[i * 4 + 1] || rgba[i * 4 + 2]) {
            farthest = Math.max(farthest, Math.hypot(i % side + 0.5 - side / 2, Math.floor(i / side) + 0.5 - side / 2));
        }
    }
    return farthest;
}

// The icons' files, by name, drawn by the engine module.
function drawIcons(engine) {
    const icons = new Map();
    for (const side of kSides) {
        icons.set(`egg-${side}.png`, rgbaPng(drawEgg(engine, side, side * (15 / 256)), side));
    }
    // The icon a launcher may cut to any shape: black to its edges, the egg within the circle
    // of 40% of the side about the centre that every shape keeps.
    const side = 512;
    const safe = 0.4 * side - 2;
    let radius = side * (15 / 256);
    let rgba = drawEgg(engine, side, radius);
    for (let tries = 0; reach(rgba, side) > safe; ++tries) {
        if (tries === 20) {
            throw new Error('the maskable icon\'s egg does not fit its safe zone');
        }
        radius *= Math.min(0.95, safe / reach(rgba, side));
        rgba = drawEgg(engine, side, radius);
    }
    icons.set(`egg-maskable-${side}.png`, rgbaPng(rgba, side, true));
    return icons;
}

// Each icon is written beside its place and renamed into it, so that none is left half written.
async function main([moduleJs, out]) {
    const engine = await require(path.resolve(moduleJs))();
    fs.mkdirSync(out, {recursive: true});
    for (const [name, png] of drawIcons(engine)) {
        const file = path.join(out, name);
        const temporary = `${file}.${process.pid}.part`;
        fs.writeFileSync(temporary, png);
        fs.renameSync(temporary, file);
    }
}

module.exports = {crc32, drawIcons};

if (require.main === module) {
    main(process.argv.slice(2)).catch(error => {
        console.error(`web-icons: ${error.message}`);
        process.exit(1);
    });
}
