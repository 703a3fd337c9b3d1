// What the page's tests share: egg-render's pictures to judge the canvas by, and the ways a
// user reaches the program's settings and dialogs.
//
// EGG_RENDER names the egg-render program.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {mkdtempSync, readFileSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';

import {clickCommand, kDeadline} from './harness.mjs';

const eggRender = process.env.EGG_RENDER;

let scratchDir = null;
function scratch() {
    if (!scratchDir) {
        scratchDir = mkdtempSync(path.join(tmpdir(), 'egg-web-test-'));
        process.on('exit', () => rmSync(scratchDir, {recursive: true, force: true}));
    }
    return scratchDir;
}

// egg-render's PNG for these settings (link names and values) at this size.
export function eggRenderPng(settings, width, height, extension = 'png') {
    const file = path.join(scratch(), `expected-${width}x${height}-${Date.now()}.${extension}`);
    const args = [];
    for (const [name, value] of Object.entries(settings)) {
        args.push(`--${name}`, String(value));
    }
    execFileSync(eggRender, [...args, '--size', `${width}x${height}`, '--output', file]);
    const bytes = readFileSync(file);
    rmSync(file);
    return bytes;
}

// Answers the page's question of the type Save writes, which offers PNG and GIF in that order.
export async function chooseSaveType(page, type) {
    const box = page.locator('dialog.save');
    await box.waitFor({state: 'visible', timeout: kDeadline});
    assert.deepEqual(await box.locator('option').evaluateAll(all => all.map(o => o.value)),
                     ['png', 'gif']);
    await box.locator('select').selectOption(type);
    await box.locator('button', {hasText: 'Save'}).click();
}

// Evaluates an async function in the page until it gives something other than null.
export async function pollPage(page, fn, what) {
    const end = Date.now() + kDeadline;
    for (;;) {
        const value = await page.evaluate(fn);
        if (value !== null) {
            return value;
        }
        if (Date.now() > end) {
            throw new Error(`waiting for ${what}`);
        }
        await new Promise(resolve => setTimeout(resolve, 100));
    }
}

export async function canvasSize(page) {
    return page.evaluate(() => {
        const canvas = document.getElementById('picture');
        return {width: canvas.width, height: canvas.height};
    });
}

// How the canvas differs from a PNG, decoded by the browser itself: the count of pixels that
// differ and the first of them.
export async function canvasAgainstPng(page, png) {
    return page.evaluate(async base64 => {
        const bytes = Uint8Array.from(atob(base64), c => c.charCodeAt(0));
        const bitmap = await createImageBitmap(new Blob([bytes], {type: 'image/png'}),
                                               {colorSpaceConversion: 'none', premultiplyAlpha: 'none'});
        const canvas = document.getElementById('picture');
        const {width, height} = canvas;
        if (bitmap.width !== width || bitmap.height !== height) {
            return {differ: -1, first: `png ${bitmap.width}x${bitmap.height}, canvas ${width}x${height}`};
        }
        const scratch = new OffscreenCanvas(width, height).getContext('2d');
        scratch.drawImage(bitmap, 0, 0);
        const want = scratch.getImageData(0, 0, width, height).data;
        const got = canvas.getContext('2d').getImageData(0, 0, width, height).data;
        let differ = 0;
        let first = null;
        for (let i = 0; i < want.length; i += 4) {
            if (want[i] !== got[i] || want[i + 1] !== got[i + 1] || want[i + 2] !== got[i + 2]) {
                if (differ++ === 0) {
                    const pixel = i / 4;
                    first = `(${pixel % width}, ${Math.floor(pixel / width)}): ` +
                        `want ${want.slice(i, i + 3)}, got ${got.slice(i, i + 3)}`;
                }
            }
        }
        return {differ, first};
    }, png.toString('base64'));
}

export async function expectEggRenderPicture(page, settings) {
    const {width, height} = await canvasSize(page);
    assert.ok(width > 0 && height > 0, `the canvas has a size (${width}x${height})`);
    const result = await canvasAgainstPng(page, eggRenderPng(settings, width, height));
    assert.deepEqual(result, {differ: 0, first: null},
                     `canvas against egg-render ${JSON.stringify(settings)} at ${width}x${height}`);
}

export async function notBlackPixels(page) {
    return page.evaluate(() => {
        const canvas = document.getElementById('picture');
        const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        let count = 0;
        for (let i = 0; i < data.length; i += 4) {
            count += data[i] | data[i + 1] | data[i + 2] ? 1 : 0;
        }
        return count;
    });
}

// The settings of the picture on the page, or with none drawn those the program holds now,
// from the link it gives.
export async function linkSettings(page) {
    await page.evaluate(() => document.getElementById('link').textContent = '');
    await page.locator('#tools button', {hasText: 'Copy Link'}).click();
    await page.waitForFunction(() => document.getElementById('link').textContent !== '', null,
                               {timeout: kDeadline});
    const href = await page.locator('#link').getAttribute('href');
    return Object.fromEntries(new URL(href).searchParams);
}

// The settings the program holds now: the link once no picture is shown, a new size having
// blanked it.
export async function storedSettings(page) {
    const viewport = page.viewportSize();
    await page.setViewportSize({width: viewport.width, height: viewport.height + 1});
    await page.waitForFunction(() => !/^The egg/.test(document.getElementById('picture').getAttribute('aria-label')),
                               null, {timeout: kDeadline});
    return linkSettings(page);
}

export function dialog(page, caption) {
    return page.locator(`dialog.egg[open][aria-label="${caption}"]`);
}

export async function openDialog(page, command, caption) {
    await clickCommand(page, command);
    await dialog(page, caption).waitFor({timeout: kDeadline});
    return dialog(page, caption);
}

export function field(dialogLocator, id) {
    return dialogLocator.locator(`[data-control="${id}"]`);
}

export const kIds = {resolution: 105, radius: 106, alpha: 107, modulus: 108, ok: 1, cancel: 2,
              sine: 202, squares: 203};

