// The page as a web app: its picture stays whatever the page's own layout does, at every
// width; a draw can be stopped; a first visit fetches each file once and a later one works
// offline; the page reads out right and works by keyboard; links that went through the web
// still draw, and the address follows what is drawn.
//
// EGG_WEB_SITE names the built site, EGG_RENDER the egg-render program.
import assert from 'node:assert/strict';
import {appendFileSync, cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {after, before, describe, test} from 'node:test';
import {pathToFileURL} from 'node:url';

import {clickCommand, kBusy, kDeadline, kFinished, kTitle, openPage, paceDraws, startSession,
        waitForCaption} from './harness.mjs';
import {canvasAgainstPng, canvasSize, chooseSaveType, dialog, eggRenderPng, expectEggRenderPicture,
        field, kIds, notBlackPixels, openDialog, pollPage} from './pictures.mjs';

const site = process.env.EGG_WEB_SITE;
assert.ok(site && process.env.EGG_RENDER, 'EGG_WEB_SITE and EGG_RENDER must be set');

let session;
before(async () => {
    session = await startSession(site);
});
after(async () => {
    await session?.close();
});

// What the caption, the title and the notice say once a draw was stopped.
const kStopped = 'The draw was stopped: the picture is unfinished.';

const kLink = {resolution: 300, radius: 23, alpha: 1000, modulus: 3, equation: 'sine'};
const kLinkQuery = `?${new URLSearchParams(kLink)}`;

async function headerHeight(page) {
    return page.evaluate(() => document.querySelector('header').getBoundingClientRect().height);
}

describe('the picture stays', () => {
    // Phones from the narrowest, a wide desktop: the link's picture drawn as the page opens,
    // and the menu, the link line and a notice never change the canvas once drawn.
    for (const width of [320, 375, 555, 1280]) {
        test(`at ${width} px wide, after Copy Link and a notice`, async () => {
            const page = await openPage(session, kLinkQuery, {viewport: {width, height: 667}});
            await waitForCaption(page, kFinished);
            const drawn = await canvasSize(page);
            // The rule: the page's width, the viewport's height less the fixed bars.
            assert.deepEqual(drawn, {width, height: 667 - Math.ceil(await headerHeight(page))});
            await expectEggRenderPicture(page, kLink);
            await page.locator('#tools button', {hasText: 'Copy Link'}).click();
            await page.locator('#link-line').waitFor({state: 'visible', timeout: kDeadline});
            await page.evaluate(() => showNotice('A notice over the picture.'));
            await page.waitForTimeout(200);
            assert.deepEqual(await canvasSize(page), drawn);
            await expectEggRenderPicture(page, kLink);
            await page.close();
        });
    }
});

describe('Stop', () => {
    for (const how of ['the Stop button', 'Escape']) {
        test(`by ${how}, during a draw held for as long as it takes, and the menu works after`, async () => {
            const page = await openPage(session);
            const hold = await paceDraws(page, {holdAt: 1});
            await clickCommand(page, 'DRAW');
            await hold.reached();
            await waitForCaption(page, kBusy);
            const stop = page.locator('#stop');
            await stop.waitFor({state: 'visible', timeout: kDeadline});
            // The caption bar shows how far the draw has come: its share of the grid and time.
            await page.waitForFunction(() => /^\d\d?(\.\d+)?% 0:01$/.test(document.getElementById('progress').textContent),
                                       null, {timeout: kDeadline});
            if (how === 'Escape') {
                await page.keyboard.press('Escape');
            } else {
                await stop.click();
            }
            await hold.release();
            await stop.waitFor({state: 'hidden', timeout: kDeadline});
            assert.equal(await page.locator('#notice .text').textContent(), kStopped);
            // No word of a draw once it is over: the caption and the title say what is shown,
            // and the focus is on the menu, not lost with the Stop.
            await waitForCaption(page, kStopped);
            assert.equal(await page.title(), `${kStopped} \u2013 ${kTitle}`);
            assert.equal(await page.evaluate(() => document.activeElement.closest('#menu') &&
                                                    document.activeElement.textContent), 'DRAW');
            // The menu takes commands again: the settings changed and a new DRAW drawn.
            const box = await openDialog(page, 'Parameters', 'Parameters');
            await field(box, kIds.resolution).fill('200');
            await field(box, kIds.resolution).press('Enter');
            await box.waitFor({state: 'detached', timeout: kDeadline});
            await clickCommand(page, 'DRAW');
            await waitForCaption(page, kFinished);
            await expectEggRenderPicture(page, {resolution: 200});
            assert.deepEqual(page.problems, []);
            await page.close();
        });
    }
});

test('commands given during a draw are not queued: one Stop ends it all', async () => {
    const page = await openPage(session);
    await page.evaluate(() => {
        window.draws = 0;
        worker.addEventListener('message', event => draws += event.data.type === 'drawing');
    });
    const hold = await paceDraws(page, {holdAt: 1});
    // DRAW, DRAW, Parameters at once, before the page has heard that the first one draws.
    await page.evaluate(() => {
        const [draw, parameters] = document.querySelectorAll('#menu button');
        draw.click();
        draw.click();
        parameters.click();
    });
    await hold.reached();
    await page.locator('#stop').waitFor({state: 'visible', timeout: kDeadline});
    const commands = page.locator('header button[data-command]');
    assert.ok((await commands.count()) >= 6);
    for (const button of await commands.all()) {
        assert.equal(await button.isDisabled(), true, `${await button.textContent()} is shown disabled`);
    }
    // A key of the program's, given now, is dropped as well.
    await page.keyboard.press('Control+S');
    await page.locator('#stop').click();
    await hold.release();
    await page.locator('#stop').waitFor({state: 'hidden', timeout: kDeadline});
    // A command after the Stop runs at once: what came before it was dropped, not waiting.
    await clickCommand(page, 'Equasion');
    await dialog(page, 'Choose Equasion').waitFor({timeout: kDeadline});
    assert.equal(await page.locator('dialog[open]').count(), 1, 'no Parameters dialog, no Save');
    assert.equal(await page.evaluate(() => draws), 1);
    assert.equal(await page.locator('h1').textContent(), kStopped);
    await page.keyboard.press('Escape');
    assert.deepEqual(page.problems, []);
    await page.close();
});

// The picture takes no input while it is drawn: the pointer over it says so, and no longer
// once the draw has ended.
test('the pointer over the picture shows the draw going on', async () => {
    const page = await openPage(session, '?resolution=2147483647&radius=150.0001');
    const cursor = () => page.evaluate(() => getComputedStyle(document.getElementById('picture')).cursor);
    const stop = page.locator('#stop');
    await stop.waitFor({state: 'visible', timeout: kDeadline});
    assert.equal(await cursor(), 'progress');
    await page.keyboard.press('Escape');
    await stop.waitFor({state: 'hidden', timeout: kDeadline});
    assert.notEqual(await cursor(), 'progress');
    assert.deepEqual(page.problems, []);
    await page.close();
});

test('a stopped draw keeps what it drew, and Save and Copy of it ask first', async () => {
    const single = await startSession(site, {isolated: false});
    const page = await openPage(single);
    const box = await openDialog(page, 'Parameters', 'Parameters');
    // A grid the full walk plays on the one thread, looking for a Stop every few milliseconds.
    await field(box, kIds.resolution).fill('2500');
    await field(box, kIds.resolution).press('Enter');
    await box.waitFor({state: 'detached', timeout: kDeadline});
    const hold = await paceDraws(page, {holdAt: 2});
    await clickCommand(page, 'DRAW');
    await hold.reached();
    await page.locator('#stop').click();
    await hold.release();
    await page.locator('#stop').waitFor({state: 'hidden', timeout: kDeadline});
    assert.equal(await page.locator('#notice .text').textContent(), kStopped);
    assert.equal(await page.locator('h1').textContent(), kStopped);
    const {width, height} = await canvasSize(page);
    const drawn = await notBlackPixels(page);
    const finished = eggRenderPng({resolution: 2500}, width, height);
    assert.ok(drawn > 0, 'the grid drawn before the Stop is on the canvas');
    assert.ok((await canvasAgainstPng(page, finished)).differ > 0, 'the picture is unfinished');

    const question = page.locator('dialog.egg.message[open]');
    const asks = async (command, caption, verb) => {
        await page.locator('#tools button', {hasText: command}).click();
        await question.waitFor({timeout: kDeadline});
        assert.equal(await question.getAttribute('aria-label'), caption);
        assert.equal(await question.locator('.text').textContent(),
                     `The draw was stopped: the picture is unfinished. ${verb} it as it is?`);
        assert.deepEqual(await question.locator('.buttons button').allTextContents(), ['OK', 'Cancel']);
    };
    // Cancel, and Escape as the close of the box, save nothing.
    let downloads = 0;
    page.on('download', () => downloads++);
    await asks('Save Picture', 'Save Picture', 'Save');
    await question.locator('button', {hasText: 'Cancel'}).click();
    await question.waitFor({state: 'detached', timeout: kDeadline});
    await asks('Save Picture', 'Save Picture', 'Save');
    await page.keyboard.press('Escape');
    await question.waitFor({state: 'detached', timeout: kDeadline});
    // OK saves the picture as it is; Enter presses OK, which has the focus.
    await asks('Save Picture', 'Save Picture', 'Save');
    const download = page.waitForEvent('download', {timeout: kDeadline});
    await page.keyboard.press('Enter');
    await chooseSaveType(page, 'png');
    const saved = readFileSync(await (await download).path());
    assert.equal(downloads, 1, 'one download, from OK only');
    assert.deepEqual(await canvasAgainstPng(page, saved), {differ: 0, first: null});

    await page.evaluate(() => navigator.clipboard.writeText('nothing yet'));
    await asks('Copy Picture', 'Copy Picture', 'Copy');
    await question.locator('button', {hasText: 'Cancel'}).click();
    await question.waitFor({state: 'detached', timeout: kDeadline});
    await page.waitForTimeout(200);
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'nothing yet');
    await asks('Copy Picture', 'Copy Picture', 'Copy');
    await question.locator('button', {hasText: 'OK'}).click();
    await page.waitForFunction(async () => (await navigator.clipboard.read())[0]?.types.includes('image/png'),
                               null, {timeout: kDeadline, polling: 100});

    // A DRAW to the end replaces it: Save asks nothing.
    await clickCommand(page, 'DRAW');
    await waitForCaption(page, kFinished);
    const whole = page.waitForEvent('download', {timeout: kDeadline});
    await page.locator('#tools button', {hasText: 'Save Picture'}).click();
    await chooseSaveType(page, 'png');
    assert.ok(readFileSync(await (await whole).path()).equals(finished));
    assert.equal(await question.count(), 0);
    assert.deepEqual(page.problems, []);
    await single.close();
});

test('the caption bar counts how much of the grid a draw has done', async () => {
    // One thread, each look for a Stop a while longer: a walk of seconds, whatever the engine's
    // speed.
    const single = await startSession(site, {isolated: false});
    const page = await openPage(single);
    await page.evaluate(() => {
        window.percents = [];
        worker.addEventListener('message', event => {
            if (event.data.type === 'progress') {
                percents.push(event.data.percent);
            }
        });
    });
    const box = await openDialog(page, 'Parameters', 'Parameters');
    // A sphere larger than the canvas, on a grid the full walk plays cell by cell.
    await field(box, kIds.resolution).fill('4000');
    await field(box, kIds.radius).fill('100');
    await field(box, kIds.resolution).press('Enter');
    await box.waitFor({state: 'detached', timeout: kDeadline});
    await paceDraws(page, {lookMs: 60});
    await clickCommand(page, 'DRAW');
    await page.waitForFunction(() => /^[1-9]\d?(\.\d+)?% \d+:\d\d$/.test(document.getElementById('progress').textContent),
                               null, {timeout: kDeadline});
    await waitForCaption(page, kFinished);
    const percents = await page.evaluate(() => percents);
    assert.equal(percents[0], '0');
    assert.ok(percents.length >= 3, `reports while the draw went on: ${percents}`);
    // Each report further on and below 100; past 90, with the decimals that show what is left.
    const values = percents.map(Number);
    assert.ok(values.every((p, i) => i === 0 || p > values[i - 1]) && values.at(-1) < 100,
              `each report further on: ${percents}`);
    assert.ok(percents.every(p => Number(p) < 90 ? /^\d\d?$/.test(p) : /^9\d(\.\d+)?$/.test(p)),
              `whole percents below 90: ${percents}`);
    assert.equal(await page.locator('#progress').isVisible(), false, 'gone once the draw ends');
    await single.close();
});

describe('loaded once, then offline', () => {
    for (const isolated of [true, false]) {
        test(`a first visit fetches each file once, and a reload offline draws the same (${isolated ? '' : 'not '}isolated)`, async () => {
            const log = [];
            const fresh = await startSession(site, {isolated, log});
            try {
                // The visit's own loads, from the browser's log: the page and its workers. The
                // service worker's copy comes after, from the HTTP cache where it can, and the
                // server's log says what reached the network.
                const requests = [];
                fresh.context.on('request', request => {
                    if (/^https?:/.test(request.url()) && !request.serviceWorker()) {
                        requests.push(request.url());
                    }
                });
                const page = await openPage(fresh, kLinkQuery);
                await waitForCaption(page, kFinished);
                assert.equal(await page.evaluate(() => crossOriginIsolated), isolated);
                // The service worker took its copy before the visit counts as over.
                await page.evaluate(() => navigator.serviceWorker.ready.then(r => r.active.state));
                await page.waitForFunction(() => navigator.serviceWorker.controller !== null ||
                                               caches.keys().then(k => k.length > 0),
                                           null, {timeout: kDeadline});
                const twice = paths => {
                    const counts = new Map();
                    for (const name of paths) {
                        counts.set(name, (counts.get(name) || 0) + 1);
                    }
                    return [...counts].filter(([, n]) => n > 1);
                };
                assert.deepEqual(twice(requests.map(url => new URL(url).pathname)), [],
                                 'the browser loaded no file twice');
                assert.deepEqual(twice(log.map(entry => entry.path.replace(/\?.*/, ''))), [],
                                 'the server sent no file twice');
                // Threads or not, the program's script and module came once each.
                assert.ok(requests.some(url => url.endsWith('/egg-page.wasm')));
                const bytes = log.reduce((sum, entry) => sum + entry.bytes, 0);
                console.log(`first visit (${isolated ? 'isolated' : 'not isolated'}): ` +
                            `${requests.length} requests in the browser's log, ${log.length} ` +
                            `at the server, ${(bytes / 1e6).toFixed(3)} MB sent`);
                assert.ok(log.every(entry => entry.status === 200), JSON.stringify(log));

                await fresh.context.setOffline(true);
                await page.reload();
                await page.waitForFunction(() => document.documentElement.dataset.ready === 'true',
                                           null, {timeout: kDeadline});
                await waitForCaption(page, kFinished);
                await expectEggRenderPicture(page, kLink);
                await fresh.context.setOffline(false);
                await page.close();
            } finally {
                await fresh.close();
            }
        });
    }
});

describe('everyone can use it', () => {
    test('the Parameters dialog: its fields named by their labels, the focus on the first', async () => {
        const page = await openPage(session);
        const box = await openDialog(page, 'Parameters', 'Parameters');
        const snapshot = await box.ariaSnapshot();
        for (const name of ['Resolution', 'Radius', 'Alpha', 'Modulus']) {
            assert.match(snapshot, new RegExp(`textbox "${name}"`), snapshot);
        }
        assert.equal(await page.evaluate(() => document.activeElement.dataset.control), String(kIds.resolution));
        // Typing replaces the field's text, as the dialog manager selects it.
        await page.keyboard.type('150');
        assert.equal(await field(box, kIds.resolution).inputValue(), '150');
        assert.equal(await field(box, kIds.resolution).getAttribute('inputmode'), 'decimal');
        await page.keyboard.press('Escape');
        await box.waitFor({state: 'detached', timeout: kDeadline});
        await page.close();
    });

    test('the Equasion dialog: the focus on its first check box', async () => {
        const page = await openPage(session);
        await openDialog(page, 'Equasion', 'Choose Equasion');
        assert.equal(await page.evaluate(() => document.activeElement.dataset.control),
                     String(kIds.sine));
        await page.keyboard.press('Escape');
        await page.close();
    });

    test('the message box is read with its text; the captions and the canvas are named', async () => {
        const page = await openPage(session);
        const canvasName = async () =>
            (await page.locator('#client').ariaSnapshot()).match(/img "([^"]*)"/)[1];
        assert.match(await canvasName(), /no egg drawn/);
        const box = await openDialog(page, 'Parameters', 'Parameters');
        await field(box, kIds.modulus).fill('1');
        await field(box, kIds.modulus).press('Enter');
        await page.locator('dialog.egg.message[open]').waitFor({timeout: kDeadline});
        // The accessibility tree as a screen reader gets it.
        const cdp = await page.context().newCDPSession(page);
        const {nodes} = await cdp.send('Accessibility.getFullAXTree');
        const alert = nodes.find(n => n.role?.value === 'alertdialog');
        assert.equal(alert?.name?.value, 'ERROR');
        assert.match(alert?.description?.value || '', /modulus less than 2/);
        await page.keyboard.press('Enter');
        await page.keyboard.press('Escape');
        await box.waitFor({state: 'detached', timeout: kDeadline});
        assert.equal(await page.locator('#caption').getAttribute('aria-live'), 'polite');
        await clickCommand(page, 'DRAW');
        await waitForCaption(page, kFinished);
        // What OK stored before its check refused the modulus.
        assert.match(await canvasName(), /^The egg with resolution 720, radius 23, alpha 2\.7182818, modulus 1, equation sine, \d+ by \d+ pixels$/);
        await page.close();
    });

    test('on a phone the dialog fits the screen, its fields in reach of a finger', async () => {
        const page = await openPage(session);
        await page.setViewportSize({width: 320, height: 568});
        await page.waitForFunction(() => document.getElementById('picture').width === 320, null,
                                   {timeout: kDeadline});
        const box = await openDialog(page, 'Parameters', 'Parameters');
        const rect = await box.evaluate(element => element.getBoundingClientRect().toJSON());
        assert.ok(rect.left >= 0 && rect.right <= 320 && rect.top >= 0 && rect.bottom <= 568,
                  `the dialog ${JSON.stringify(rect)} is inside 320x568`);
        for (const id of [kIds.resolution, kIds.radius, kIds.alpha, kIds.modulus, kIds.ok, kIds.cancel]) {
            const control = await field(box, id).boundingBox();
            assert.ok(control.height >= 44 && control.x >= 0 && control.x + control.width <= 320,
                      `control ${id}: ${JSON.stringify(control)}`);
        }
        assert.ok(await field(box, kIds.resolution).evaluate(e => parseFloat(getComputedStyle(e).fontSize)) >= 16);
        await page.keyboard.press('Escape');
        await page.close();
    });

    test('the arrow keys walk the menu bar', async () => {
        const page = await openPage(session);
        await page.locator('#menu button', {hasText: 'DRAW'}).focus();
        const focused = () => page.evaluate(() => document.activeElement.textContent);
        await page.keyboard.press('ArrowRight');
        assert.equal(await focused(), 'Parameters');
        await page.keyboard.press('End');
        assert.equal(await focused(), 'Equasion');
        await page.keyboard.press('ArrowRight');
        assert.equal(await focused(), 'DRAW');
        await page.keyboard.press('ArrowLeft');
        assert.equal(await focused(), 'Equasion');
        await page.keyboard.press('Enter');
        await dialog(page, 'Choose Equasion').waitFor({timeout: kDeadline});
        await page.close();
    });

    const copies = [
        {name: 'with the link selected, the link', select: true},
        {name: 'with nothing selected, the picture', select: false},
    ];
    for (const c of copies) {
        test(`Ctrl+C ${c.name}`, async () => {
            const page = await openPage(session, kLinkQuery);
            await waitForCaption(page, kFinished);
            await page.locator('#tools button', {hasText: 'Copy Link'}).click();
            await page.locator('#link-line').waitFor({state: 'visible', timeout: kDeadline});
            await page.evaluate(() => navigator.clipboard.writeText('nothing yet'));
            const href = await page.locator('#link').getAttribute('href');
            if (c.select) {
                await page.evaluate(() => {
                    const range = document.createRange();
                    range.selectNodeContents(document.getElementById('link'));
                    getSelection().removeAllRanges();
                    getSelection().addRange(range);
                });
            }
            await page.keyboard.press('Control+C');
            const got = await pollPage(page, async () => {
                const items = await navigator.clipboard.read();
                if (items.some(i => i.types.includes('image/png'))) {
                    return 'a picture';
                }
                const text = await navigator.clipboard.readText();
                return text === 'nothing yet' ? null : text;
            }, 'something on the clipboard');
            assert.equal(got, c.select ? href : 'a picture');
            await page.close();
        });
    }
});

describe('links that survive the web', () => {
    // Only the five settings count: what a mail or a site adds is no concern of the egg's.
    const ignored = [
        {query: 'utm_source=x&resolution=100', drawn: {resolution: 100}},
        {query: 'colour=red', drawn: null},
        {query: 'fbclid=abc&alpha=31.5&Resolution=9&modulus=3', drawn: {alpha: 31.5, modulus: 3}},
    ];
    for (const c of ignored) {
        test(`?${c.query}: the unknown ignored`, async () => {
            const page = await openPage(session, `?${c.query}`);
            if (c.drawn) {
                await waitForCaption(page, kFinished);
                await expectEggRenderPicture(page, c.drawn);
            } else {
                // None of the five: the page as without a link, black until a DRAW.
                assert.equal(await page.locator('#caption').textContent(), "Orbelin's Egg by Quellbrook");
                assert.equal(await notBlackPixels(page), 0);
            }
            assert.equal(await page.locator('#notice').isVisible(), false);
            await page.close();
        });
    }

    test('after each DRAW the address names its settings, in place of the entry before', async () => {
        const page = await openPage(session, '?resolution=250&utm_source=x');
        await waitForCaption(page, kFinished);
        const entries = await page.evaluate(() => history.length);
        const address = () => page.evaluate(() => Object.fromEntries(new URLSearchParams(location.search)));
        assert.deepEqual(await address(), {resolution: '250', radius: '23', alpha: '2.718281828',
                                           modulus: '2', equation: 'sine'});
        const box = await openDialog(page, 'Parameters', 'Parameters');
        await field(box, kIds.radius).fill('30');
        await field(box, kIds.radius).press('Enter');
        await box.waitFor({state: 'detached', timeout: kDeadline});
        // The dialog alone changes nothing on the screen, nor the address.
        assert.equal((await address()).radius, '23');
        await clickCommand(page, 'DRAW');
        // The caption reads "finished" from the draw before: the address says when this began.
        await page.waitForFunction(() => location.search.includes('radius=30'), null, {timeout: kDeadline});
        await waitForCaption(page, kFinished);
        // OK stored all four fields: alpha as its nine characters read.
        assert.deepEqual(await address(), {resolution: '250', radius: '30', alpha: '2.7182818',
                                           modulus: '2', equation: 'sine'});
        assert.equal(await page.evaluate(() => history.length), entries);
        assert.match(await page.title(), /^\*{5} FINISHED \*{5} . Orbelin's Egg by Quellbrook$/);
        // A reload draws the same picture.
        await page.reload();
        await waitForCaption(page, kFinished);
        await expectEggRenderPicture(page, {resolution: 250, radius: 30, alpha: 2.7182818});
        assert.ok(await notBlackPixels(page) > 0);
        await page.close();
    });
});

describe('a page that cannot start says why', () => {
    test('opened from a file', async () => {
        const page = await session.context.newPage();
        await page.goto(pathToFileURL(path.join(site, 'index.html')).href);
        const failure = page.locator('#failure');
        await failure.waitFor({state: 'visible', timeout: kDeadline});
        assert.match(await failure.textContent(), /only from a web server/);
        assert.equal(await page.locator('#loading').isVisible(), false);
        await page.close();
    });

    test('its program missing on the server', async () => {
        const broken = mkdtempSync(path.join(tmpdir(), 'egg-web-broken-'));
        cpSync(site, broken, {recursive: true, filter: file => !file.includes(`${path.sep}program`)});
        const alone = await startSession(broken);
        try {
            const page = await alone.context.newPage();
            await page.goto(`${alone.origin}/${kLinkQuery}`);
            const failure = page.locator('#failure');
            await failure.waitFor({state: 'visible', timeout: kDeadline});
            assert.match(await failure.textContent(), /^The program could not start: .*egg-page\.js: 404/);
            assert.equal(await page.locator('#loading').isVisible(), false);
            await page.close();
        } finally {
            await alone.close();
            rmSync(broken, {recursive: true, force: true});
        }
    });
});

// A copy of the site of its own, which a test may change as a deploy would, served to a
// browser of its own.
async function ownSite(prepare = () => {}) {
    const dir = mkdtempSync(path.join(tmpdir(), 'egg-web-own-'));
    cpSync(site, dir, {recursive: true});
    prepare(dir);
    const own = await startSession(dir);
    return {
        dir,
        own,
        async close() {
            await own.close();
            rmSync(dir, {recursive: true, force: true});
        },
    };
}

// A visit that leaves the service worker in charge: the page reloaded under it.
async function controlledPage(own) {
    const page = await openPage(own);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.reload();
    await page.waitForFunction(() => document.documentElement.dataset.ready === 'true' &&
                                     navigator.serviceWorker.controller !== null, null, {timeout: kDeadline});
    return page;
}

// What the service worker answers when asked whether the page it serves now is another.
function askForNewVersion(page) {
    return page.evaluate(deadline => new Promise((resolve, reject) => {
        const workers = navigator.serviceWorker;
        workers.addEventListener('message', event => resolve(event.data.type), {once: true});
        workers.controller.postMessage({
            type: 'check',
            version: document.querySelector('meta[name="egg-site-version"]')?.content,
        });
        setTimeout(() => reject(new Error('the service worker did not answer')), deadline);
    }), kDeadline);
}

describe('a new version', () => {
    const marker = '\nbody { --egg-marker: new; }\n';
    const markerOf = page => page.evaluate(() => getComputedStyle(document.body).getPropertyValue('--egg-marker').trim());
    const kDeploys = [
        {name: 'a file changed in place', deploy: dir => appendFileSync(path.join(dir, 'page.css'), marker)},
        {name: 'a new build', deploy: dir => {
            appendFileSync(path.join(dir, 'page.css'), marker);
            for (const file of ['service-worker.js', 'index.html']) {
                const text = readFileSync(path.join(dir, file), 'utf8');
                const version = text.match(/const kVersion = '([^']+)'|name="egg-site-version" content="([^"]+)"/);
                assert.ok(version, `${file} names the site's version`);
                writeFileSync(path.join(dir, file), text.replace(version[1] || version[2], 'a-newer-build'));
            }
        }},
    ];
    for (const c of kDeploys) {
        test(`${c.name} is taken quietly, and the page offers to reload for it`, async () => {
            const {dir, own, close} = await ownSite();
            try {
                const page = await controlledPage(own);
                // Nothing new yet: nothing offered.
                assert.equal(await askForNewVersion(page), 'current');
                assert.equal(await page.locator('#update').isVisible(), false);
                c.deploy(dir);
                // The first load after the deploy is the old copy, which offers the new one.
                await page.reload();
                await page.waitForFunction(() => document.documentElement.dataset.ready === 'true', null,
                                           {timeout: kDeadline});
                const offer = page.locator('#update');
                await offer.waitFor({state: 'visible', timeout: kDeadline});
                assert.equal(await offer.textContent(), 'Reload for the new version');
                assert.equal(await markerOf(page), '');
                await Promise.all([page.waitForEvent('load', {timeout: kDeadline}), offer.click()]);
                await page.waitForFunction(() => document.documentElement.dataset.ready === 'true', null,
                                           {timeout: kDeadline});
                assert.equal(await markerOf(page), 'new');
                assert.deepEqual(page.problems, []);
            } finally {
                await close();
            }
        });
    }
});

describe('the service worker answers only for the app', () => {
    // The page copied alone into a folder of its own: an address it cannot load its files from.
    const copyPageAlone = dir => {
        mkdirSync(path.join(dir, 'sub', 'dir'), {recursive: true});
        cpSync(path.join(dir, 'index.html'), path.join(dir, 'sub', 'dir', 'index.html'));
    };
    test('a missing file stays a 404, another address reaches the server, the page is the copy', async () => {
        const {own, close} = await ownSite(copyPageAlone);
        try {
            const page = await controlledPage(own);
            const kAddresses = [
                {path: '/nonexistent', status: 404, copy: false},
                {path: '/program/nothing.js', status: 404, copy: false},
                {path: '/sub/dir/?resolution=300', status: 200, copy: false},
                {path: '/index.html?resolution=300', status: 200, copy: true},
                {path: '/?resolution=300', status: 200, copy: true},
            ];
            for (const c of kAddresses) {
                const response = await page.goto(`${own.origin}${c.path}`);
                assert.equal(response.status(), c.status, c.path);
                assert.equal(response.fromServiceWorker(), c.copy, `${c.path} from the copy`);
            }
        } finally {
            await close();
        }
    });

    test('the page opened where its files are not says so', async () => {
        const {own, close} = await ownSite(copyPageAlone);
        try {
            const page = await own.context.newPage();
            await page.goto(`${own.origin}/sub/dir/?resolution=300`);
            const failure = page.locator('#failure');
            await failure.waitFor({state: 'visible', timeout: kDeadline});
            assert.equal(await failure.textContent(),
                         `The page could not load its files from ${own.origin}/sub/dir/: open it at ` +
                         'the address of the folder that holds it.');
            assert.equal(await page.locator('#loading').isVisible(), false);
        } finally {
            await close();
        }
    });
});

describe('every command in reach', () => {
    for (const width of [320, 360]) {
        test(`at ${width} px, each of the window's buttons in sight and its own`, async () => {
            const page = await openPage(session, '', {viewport: {width, height: 640}});
            const buttons = await page.locator('header button[data-command]').all();
            assert.ok(buttons.length >= 7);
            for (const button of buttons) {
                const box = await button.boundingBox();
                const name = await button.textContent();
                assert.ok(box.x >= 0 && box.x + box.width <= width, `${name} at ${JSON.stringify(box)}`);
                // Nothing lies over it: a click at its middle reaches it.
                assert.ok(await button.evaluate((element, [x, y]) => document.elementFromPoint(x, y) === element,
                                                [box.x + box.width / 2, box.y + box.height / 2]),
                          `${name} is covered`);
            }
            await page.close();
        });
    }

    test('on a screen for fingers every control is at least 44 px each way', async () => {
        const single = await startSession(site, {isolated: false, viewport: {width: 360, height: 640}, touch: true});
        try {
            const page = await openPage(single);
            assert.equal(await page.evaluate(() => matchMedia('(pointer: coarse)').matches), true);
            const sizes = [];
            // Each control is measured once it shows: the link and the notices come from the
            // program's worker a moment after the click that asks for them.
            const measure = async (name, locator) => {
                await locator.waitFor({timeout: kDeadline});
                const box = await locator.boundingBox();
                sizes.push(`${name} ${box.width}x${box.height}`);
                return box;
            };
            const hold = await paceDraws(page, {holdAt: 1});
            await clickCommand(page, 'DRAW');
            await hold.reached();
            const boxes = [await measure('Stop', page.locator('#stop'))];
            await page.locator('#stop').click();
            await hold.release();
            const notice = page.locator('#notice button');
            await notice.waitFor({timeout: kDeadline});
            boxes.push(await measure('the notice\'s close', notice));
            await page.locator('#tools button', {hasText: 'Copy Link'}).click();
            boxes.push(await measure('the link\'s close', page.locator('#link-line button')));
            for (const button of await page.locator('header button[data-command]').all()) {
                boxes.push(await measure(await button.textContent(), button));
            }
            const box = await openDialog(page, 'Parameters', 'Parameters');
            boxes.push(await measure('the dialog\'s close', box.locator('.title button')));
            await field(box, kIds.modulus).fill('1');
            await field(box, kIds.modulus).press('Enter');
            const message = page.locator('dialog.egg.message[open]');
            await message.waitFor({timeout: kDeadline});
            boxes.push(await measure('the message\'s OK', message.locator('.buttons button')));
            boxes.push(await measure('the message\'s close', message.locator('.title button')));
            assert.ok(boxes.every(b => b.width >= 44 && b.height >= 44), sizes.join(', '));
        } finally {
            await single.close();
        }
    });
});

test('the manifest names the app and gives a maskable icon, the egg inside its safe zone', async () => {
    const page = await openPage(session);
    const manifest = await page.evaluate(async () => (await fetch('manifest.webmanifest')).json());
    assert.equal(manifest.id, './');
    const maskable = manifest.icons.filter(icon => icon.purpose?.split(' ').includes('maskable'));
    assert.equal(maskable.length, 1);
    const side = Number(maskable[0].sizes.split('x')[0]);
    assert.ok(side >= 512, maskable[0].sizes);
    // Every pixel in the image: opaque to its corners, the egg within 40% of the side about
    // the centre, which every shape a launcher cuts keeps.
    const found = await page.evaluate(async src => {
        const image = new Image();
        image.src = src;
        await image.decode();
        const canvas = new OffscreenCanvas(image.naturalWidth, image.naturalHeight);
        const context = canvas.getContext('2d');
        context.drawImage(image, 0, 0);
        const {data, width, height} = context.getImageData(0, 0, image.naturalWidth, image.naturalHeight);
        let transparent = 0, egg = 0, farthest = 0;
        for (let i = 0; i < width * height; ++i) {
            transparent += data[i * 4 + 3] !== 255;
            if (data[i * 4] || data[i * 4 + 1] || data[i * 4 + 2]) {
                egg++;
                farthest = Math.max(farthest, Math.hypot(i % width + 0.5 - width / 2,
                                                         Math.floor(i / width) + 0.5 - height / 2));
            }
        }
        return {width, height, transparent, egg, farthest};
    }, maskable[0].src);
    assert.equal(found.width, side);
    assert.equal(found.height, side);
    assert.equal(found.transparent, 0);
    assert.ok(found.egg > side * side / 20, `the egg is drawn large (${found.egg} pixels)`);
    assert.ok(found.farthest <= 0.4 * side, `the egg reaches ${found.farthest} from the centre`);
    await page.close();
});
