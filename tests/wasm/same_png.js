// The engine module draws egg-render's pictures: for each case of the table, the PNG the
// module encodes is byte for byte the one egg-render writes, and the RGBA copy for the canvas
// holds the same pixels.
//
// usage: node --no-experimental-fetch same_png.js EGG_ENGINE_JS EGG_RENDER SCRATCH_DIR
'use strict';

const {execFileSync} = require('child_process');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const [moduleJs, eggRender, scratch] = process.argv.slice(2);

const kCases = [
    {name: 'the defaults', size: [400, 400]},
    {name: 'alpha 1e6, modulus 7', size: [800, 600], resolution: 3000, alpha: 1e6, modulus: 7},
    {name: 'squares beyond 32 bits', size: [300, 200], equation: 'squares', alpha: 30000.5, modulus: 3},
    {name: 'a wide radius', size: [500, 500], radius: 149.5, modulus: 7},
    {name: 'resolution 8000', size: [1200, 1200], resolution: 8000},
    {name: 'squares, alpha 123456.789', size: [640, 480], resolution: 5000, equation: 'squares', alpha: 123456.789},
    {name: 'modulus 0, negative radius', size: [200, 150], radius: -23, modulus: 0},
    {name: 'a long row in chunks', size: [300, 300], resolution: 20000, radius: 4, threads: 3},
    {name: 'one pixel', size: [1, 1]},
];

const kDefaults = {resolution: 720, radius: 23, alpha: 2.718281828, modulus: 2, equation: 'sine', threads: 0};

// The pixels of a PNG as RGBA bytes: palette or RGB, any bit depth up to 8, any filter.
function DecodePng(bytes) {
    let offset = 8, width = 0, height = 0, depth = 0, type = 0, palette = null;
    const idat = [];
    while (offset < bytes.length) {
        const length = bytes.readUInt32BE(offset);
        const kind = bytes.toString('latin1', offset + 4, offset + 8);
        const data = bytes.subarray(offset + 8, offset + 8 + length);
        if (kind === 'IHDR') {
            width = data.readUInt32BE(0);
            height = data.readUInt32BE(4);
            depth = data[8];
            type = data[9];
        } else if (kind === 'PLTE') {
            palette = data;
        } else if (kind === 'IDAT') {
            idat.push(data);
        }
        offset += 12 + length;
    }
    const channels = type === 3 ? 1 : 3;
    const bitsPerPixel = channels * depth;
    const stride = Math.ceil(width * bitsPerPixel / 8);
    const step = Math.max(1, bitsPerPixel / 8);
    const raw = zlib.inflateSync(Buffer.concat(idat));
    const rows = Buffer.alloc(stride * height);
    for (let y = 0; y < height; ++y) {
        const filter = raw[y * (stride + 1)];
        const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        for (let i = 0; i < stride; ++i) {
            const a = i >= step ? rows[y * stride + i - step] : 0;
            const b = y > 0 ? rows[(y - 1) * stride + i] : 0;
            const c = i >= step && y > 0 ? rows[(y - 1) * stride + i - step] : 0;
            const p = a + b - c;
            const paeth = Math.abs(p - a) <= Math.abs(p - b) && Math.abs(p - a) <= Math.abs(p - c)
                ? a : Math.abs(p - b) <= Math.abs(p - c) ? b : c;
            const predictor = [0, a, b, (a + b) >> 1, paeth][filter];
            rows[y * stride + i] = (line[i] + predictor) & 0xFF;
        }
    }
    const rgba = Buffer.alloc(width * height * 4);
    for (let y = 0; y < height; ++y) {
        for (let x = 0; x < width; ++x) {
            let rgb;
            if (type === 3) {
                const bit = x * depth;
                const index = (rows[y * stride + (bit >> 3)] >> (8 - depth - (bit & 7))) & ((1 << depth) - 1);
                rgb = palette.subarray(3 * index, 3 * index + 3);
            } else {
                rgb = rows.subarray(y * stride + 3 * x, y * stride + 3 * x + 3);
            }
            rgb.copy(rgba, 4 * (y * width + x));
            rgba[4 * (y * width + x) + 3] = 255;
        }
    }
    return {width, height, rgba};
}

async function Main() {
    const EggEngine = require(path.resolve(moduleJs));
    const egg = await EggEngine();
    fs.mkdirSync(scratch, {recursive: true});
    let failures = 0;
    for (const c of kCases) {
        const s = {...kDefaults, ...c};
        const [width, height] = s.size;
        const file = path.join(scratch, 'expected.png');
        execFileSync(eggRender, ['--size', `${width}x${height}`, '--resolution', `${s.resolution}`,
            '--radius', `${s.radius}`, '--alpha', `${s.alpha}`, '--modulus', `${s.modulus}`,
            '--equation', s.equation, '--output', file]);
        const expected = fs.readFileSync(file);
        fs.unlinkSync(file);
        const drawn = egg._egg_draw(width, height, s.resolution, s.radius, s.alpha, s.modulus,
            s.equation === 'sine' ? 1 : 0, s.threads);
        const fault = [];
        if (drawn !== 0) {
            fault.push(`egg_draw returned ${drawn}`);
        } else {
            const png = egg._egg_png();
            const bytes = png ? Buffer.from(egg.HEAPU8.subarray(png, png + egg._egg_png_size())) : null;
            if (!bytes || !bytes.equals(expected))
                fault.push(`the PNG (${bytes ? bytes.length : 'no'} bytes) differs from egg-render's (${expected.length})`);
            const rgba = egg._egg_picture_rgba();
            const want = DecodePng(expected);
            const got = rgba ? Buffer.from(egg.HEAPU8.subarray(rgba, rgba + width * height * 4)) : null;
            if (!got || egg._egg_picture_width() !== want.width ||
                egg._egg_picture_height() !== want.height || !got.equals(want.rgba))
                fault.push("the RGBA copy differs from egg-render's pixels");
        }
        console.log(`${fault.length ? 'FAIL' : 'ok  '} ${c.name}${fault.length ? ': ' + fault.join('; ') : ''}`);
        failures += fault.length ? 1 : 0;
    }
    console.log(`module ${moduleJs}: instruction set ${egg.UTF8ToString(egg._egg_vector_isa())}, ` +
        `${egg._egg_default_threads()} threads by default`);
    return failures;
}

Main().then(failures => process.exit(failures ? 1 : 0), error => {
    console.error(error);
    process.exit(1);
});
