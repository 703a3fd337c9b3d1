// The page's DRAW against the engine module alone, in one headless chromium on the served
// site: rounds that run each once, so that a change in the machine's load falls on both
// alike, and the medians. The page's time runs from its busy caption to its finished caption
// on the program's own clock (the worker stamps each message it sends); the engine's is one
// egg_draw call of the same size and settings in a worker of its own, with the same form of
// the module (SIMD128 and threads as the browser allows). Once cross-origin isolated (all
// threads), once not (one thread). Then, in one page each, the DRAW at resolution 2147483647
// (the fast draw) against the default DRAW, taking turns, on one thread.
//
//   node bench/page-speed.mjs SITE [ROUNDS]
import path from 'node:path';

import {kBusy, kDeadline, kFinished, openPage, startSession, waitForCaption} from
    '../tests/e2e/web/harness.mjs';

const site = path.resolve(process.argv[2] ?? 'build-web/site');
const rounds = Number(process.argv[3] ?? 15);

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

// The engine alone: the module's form for this browser, one draw a message, its time back.
const kEngineWorker = `
importScripts(ORIGIN + '/engine/pick.js');
const folder = ORIGIN + '/engine/' + eggEngineForm() + '/';
importScripts(folder + 'egg-web.js');
const ready = EggWeb({locateFile: file => folder + file, mainScriptUrlOrBlob: folder + 'egg-web.js'});
onmessage = async event => {
    const engine = await ready;
    const {width, height} = event.data;
    const start = performance.now();
    const failed = engine._egg_draw(width, height, 720, 23.0, 2.718281828, 2, 1, 0);
    postMessage({ms: performance.now() - start, failed});
};`;

// One DRAW of the page, from its busy caption to its finished one, in ms.
const pageDraw = async page => {
    await page.evaluate(() => { window.eggCaptions = []; });
    await page.locator('#menu button', {hasText: 'DRAW'}).click();
    // The title says FINISHED from the draw before already: this draw's own caption ends it.
    await page.waitForFunction(text => window.eggCaptions.some(caption => caption.text === text),
                               kFinished, {timeout: kDeadline});
    // As text: the page's own objects do not come back whole.
    const captions = JSON.parse(await page.evaluate(() => JSON.stringify(window.eggCaptions)));
    const busy = captions.find(caption => caption.text === kBusy);
    const finished = captions.findLast(caption => caption.text === kFinished);
    if (!busy || !finished) {
        throw new Error(`the draw sent no busy or no finished caption: ${JSON.stringify(captions)}`);
    }
    return finished.sent - busy.sent;
};

// With the isolation headers the page and the engine take every thread; without, one.
async function measure(isolated) {
    const session = await startSession(site, {isolated});
    try {
        await session.context.addInitScript(watchCaptions);
        const page = await openPage(session);
        const size = await page.evaluate(() => {
            const canvas = document.getElementById('picture');
            return {width: canvas.width, height: canvas.height};
        });
        await page.evaluate(({source, origin}) => {
            const blob = new Blob([source.replaceAll('ORIGIN', JSON.stringify(origin))],
                                  {type: 'text/javascript'});
            window.eggEngine = new Worker(URL.createObjectURL(blob));
        }, {source: kEngineWorker, origin: session.origin});
        const engineDraw = () => page.evaluate(size => new Promise((resolve, reject) => {
            window.eggEngine.onmessage = event =>
                event.data.failed ? reject(new Error('the engine could not draw')) : resolve(event.data.ms);
            window.eggEngine.onerror = event => reject(new Error(`the engine's worker: ${event.message}`));
            window.eggEngine.postMessage(size);
        }), size);
        // One of each first, unmeasured: the module's compilation and the threads' start.
        await engineDraw();
        await pageDraw(page);
        const times = {page: [], engine: []};
        for (let round = 0; round < rounds; ++round) {
            times.page.push(await pageDraw(page));
            times.engine.push(await engineDraw());
        }
        const pageMs = median(times.page), engineMs = median(times.engine);
        console.log(`the page's DRAW against the engine alone, ${size.width}x${size.height} at ` +
                    `resolution 720, ${isolated ? 'all threads' : 'one thread (no isolation)'}, ` +
                    `medians of ${rounds} rounds in one chromium`);
        console.log(`  page DRAW   ${pageMs.toFixed(1).padStart(8)} ms`);
        console.log(`  engine      ${engineMs.toFixed(1).padStart(8)} ms`);
        console.log(`  the page takes ${(pageMs / engineMs).toFixed(2)} times the engine's time`);
    } finally {
        await session.close();
    }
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

await measure(true);
await measure(false);
await measureDensest();
