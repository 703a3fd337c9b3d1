// The page's DRAW against the native draw alone, with the same threads, in one headless
// chromium on the served site: rounds that run each once, so that a change in the machine's
// load falls on both alike, and the medians. The page's time runs from its busy caption to its
// finished caption on the program's own clock (the worker stamps each message it sends); the
// native one is egg-draw-time's draw of the same size and resolution onto egg-render's picture.
// Cross-origin isolated, the page computes on all the processors, as does the native draw;
// without isolation on one, and the native draw is given one. Then, in one page each, the DRAW
// at resolution 2147483647 (the fast draw) against the default DRAW, taking turns, on one
// thread.
//
//   node bench/page-speed.mjs SITE EGG_DRAW_TIME [ROUNDS]
import {execFileSync} from 'node:child_process';
import os from 'node:os';
import path from 'node:path';

import {kBusy, kDeadline, kFinished, openPage, startSession, waitForCaption} from
    '../tests/e2e/web/harness.mjs';

const site = path.resolve(process.argv[2] ?? 'build-web/site');
const drawTime = path.resolve(process.argv[3] ?? 'build/bin/egg-draw-time');
const rounds = Number(process.argv[4] ?? 9);

// The cases and the most the page may take, as times the native draw.
const kCases = [
    {width: 1280, height: 729, resolution: 720, isolated: true, bound: 2},
    {width: 1280, height: 729, resolution: 720, isolated: false, bound: 2},
    {width: 2000, height: 2000, resolution: 8000, isolated: true, bound: 2.5},
];

const median = values => {
    const sorted = [...values].sort((a, b) => a - b);
    const middle = sorted.length >> 1;
    return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

// Keeps the caption messages the program's worker sends, with the worker's stamps.
function watchCaptions() {
    window.eggCaptions = [];
    const PageWorker = window.Worker;
    window.Worker = class extends PageWorker {
        constructor(...args) {
            super(...args);
            this.addEventListener('message', event => {
                if (event.data && event.data.type === 'caption') {
                    window.eggCaptions.push({text: event.data.text, sent: event.data.sent});
                }
            });
        }
    };
}

// One DRAW of the page, from its busy caption to its finished one, in ms.
async function pageDraw(page) {
    await page.evaluate(() => { window.eggCaptions = []; });
    await page.locator('#menu button', {hasText: 'DRAW'}).click();
    await page.waitForFunction(text => window.eggCaptions.some(caption => caption.text === text),
                               kFinished, {timeout: kDeadline});
    // As text: the page's own objects do not come back whole.
    const captions = JSON.parse(await page.evaluate(() => JSON.stringify(window.eggCaptions)));
    const busy = captions.find(caption => caption.text === kBusy);
    const finished = captions.findLast(caption => caption.text === kFinished);
    if (!busy || !finished) {
        throw new Error('the draw sent no busy or no finished caption');
    }
    return finished.sent - busy.sent;
}

async function measure(c) {
    const session = await startSession(site, {isolated: c.isolated});
    try {
        await session.context.addInitScript(watchCaptions);
        const page = await openPage(session, `?resolution=${c.resolution}`);
        // The canvas at the case's size: the viewport less the page's bars, whose height
        // follows from the page's width, so they are measured at the case's width.
        await page.setViewportSize({width: c.width, height: c.height});
        await page.waitForFunction(width => document.getElementById('picture').width === width,
                                   c.width, {timeout: kDeadline});
        const bars = await page.evaluate(() => window.innerHeight - document.getElementById('picture').height);
        await page.setViewportSize({width: c.width, height: c.height + bars});
        await page.waitForFunction(({width, height}) => {
            const canvas = document.getElementById('picture');
            return canvas.width === width && canvas.height === height;
        }, c, {timeout: kDeadline});
        const threads = c.isolated ? await page.evaluate(() => navigator.hardwareConcurrency) : 1;
        const nativeDraw = () => Number(execFileSync(drawTime, [c.width, c.height, c.resolution, threads, 1].map(String)));

        // One of each first, unmeasured: the module's compilation and the threads' start.
        await pageDraw(page);
        nativeDraw();
        const times = {page: [], native: []};
        for (let round = 0; round < rounds; ++round) {
            times.page.push(await pageDraw(page));
            times.native.push(nativeDraw());
        }
        const pageMs = median(times.page), nativeMs = median(times.native);
        const ratio = pageMs / nativeMs;
        console.log(`the page's DRAW against the native draw, ${c.width}x${c.height} at resolution ` +
                    `${c.resolution}, ${threads} thread${threads > 1 ? 's' : ''}` +
                    `${c.isolated ? '' : ' (no isolation)'}, medians of ${rounds} rounds`);
        console.log(`  page DRAW   ${pageMs.toFixed(1).padStart(8)} ms`);
        console.log(`  native      ${nativeMs.toFixed(1).padStart(8)} ms`);
        console.log(`  the page takes ${ratio.toFixed(2)} times the native draw's time (at most ${c.bound})`);
    } finally {
        await session.close();
    }
}

console.log(`page speed on ${os.cpus().length} processors`);
for (const c of kCases) {
    await measure(c);
}

// The page's DRAW at the densest grid against its default DRAW, one page each, taking turns.
async function measureDensest() {
    const session = await startSession(site, {isolated: false});
    try {
        await session.context.addInitScript(watchCaptions);
        const pages = {default: await openPage(session),
                       densest: await openPage(session, '?resolution=2147483647')};
        // A link with settings draws at once: that draw ends before the measured ones.
        await waitForCaption(pages.densest, kFinished);
        const times = {default: [], densest: []};
        for (const kind of Object.keys(pages)) {
            await pageDraw(pages[kind]);
        }
        for (let round = 0; round < rounds; ++round) {
            for (const kind of Object.keys(pages)) {
                times[kind].push(await pageDraw(pages[kind]));
            }
        }
        const defaultMs = median(times.default), densestMs = median(times.densest);
        console.log(`the page's DRAW at resolution 2147483647 against the default (720), one ` +
                    `thread, medians of ${rounds} rounds in one chromium`);
        console.log(`  default     ${defaultMs.toFixed(1).padStart(8)} ms`);
        console.log(`  2147483647  ${densestMs.toFixed(1).padStart(8)} ms`);
        console.log(`  the densest grid takes ${(densestMs / defaultMs).toFixed(2)} times the ` +
                    `default's time (target 10)`);
    } finally {
        await session.close();
    }
}
await measureDensest();
