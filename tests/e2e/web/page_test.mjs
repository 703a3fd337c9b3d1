// The egg's web page in headless chromium, used as a user would: the menu clicked, the
// dialogs typed into, the link's settings given in the address, the picture saved. Pictures
// are judged against egg-render's for the same size and settings; the settings the dialogs
// store are read back from the page's own link.
//
// EGG_WEB_SITE names the built site, EGG_RENDER the egg-render program.
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {after, before, describe, test} from 'node:test';

import {clickCommand, kBusy, kDeadline, kFinished, kTitle, openPage, paceDraws, startSession,
        waitForCaption} from './harness.mjs';
import {canvasAgainstPng, canvasSize, chooseSaveType, dialog, eggRenderPng, expectEggRenderPicture,
        field, kIds, linkSettings, notBlackPixels, openDialog, pollPage,
        storedSettings} from './pictures.mjs';

const site = process.env.EGG_WEB_SITE;
const eggRender = process.env.EGG_RENDER;
assert.ok(site && eggRender, 'EGG_WEB_SITE and EGG_RENDER must be set');

const kNegative = "Orbelin's Gonna Sit on You For Entering a Negative Number";
const kTooSmall = 'That Egg is too Small for Orbelin';
const kModulus =
    "Orbelin's Giving You 30 Lashes with his Trunk for entering a modulus less than 2";

let session;
before(async () => {
    session = await startSession(site);
});
after(async () => {
    await session?.close();
});

describe('DRAW', () => {
    // Settings through the link: the page draws the link's picture, exactly egg-render's.
    const table = [
        {resolution: 720, radius: 23, alpha: 2.718281828, modulus: 2, equation: 'sine'},
        {resolution: 300, radius: 30, alpha: 1000, modulus: 3, equation: 'sine'},
        {resolution: 400, radius: 18.5, alpha: 1e6, modulus: 7, equation: 'sine'},
        {resolution: 500, radius: 25, alpha: 0.001, modulus: 2, equation: 'squares'},
        {resolution: 250, radius: 40, alpha: 123456.789, modulus: 5, equation: 'squares'},
        {resolution: 0, radius: 12, alpha: 3, modulus: 2, equation: 'sine'},
    ];
    for (const settings of table) {
        test(`the link's picture ${new URLSearchParams(settings)}`, async () => {
            const page = await openPage(session, `?${new URLSearchParams(settings)}`);
            await waitForCaption(page, kFinished);
            await expectEggRenderPicture(page, settings);
            await page.close();
        });
    }

    test('DRAW with the defaults, and again after the page changed size', async () => {
        const page = await openPage(session);
        assert.equal(await page.title(), kTitle);
        assert.equal(await notBlackPixels(page), 0, 'the client area starts black');
        await clickCommand(page, 'DRAW');
        await waitForCaption(page, kFinished);
        assert.equal(await page.locator('h1').textContent(), kFinished);
        await expectEggRenderPicture(page, {});
        // A new size blanks the picture; the next DRAW fits the new size.
        await page.setViewportSize({width: 500, height: 430});
        await page.waitForFunction(() => document.getElementById('picture').width === 500, null,
                                   {timeout: kDeadline});
        assert.equal(await notBlackPixels(page), 0, 'the client area is black after the resize');
        // The caption reads "finished" already: the draw is over when the picture is egg-render's.
        await clickCommand(page, 'DRAW');
        await page.waitForFunction(() => {
            const canvas = document.getElementById('picture');
            const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
            return data.some((value, i) => i % 4 === 0 && value === 255);
        }, null, {timeout: kDeadline, polling: 100});
        await waitForCaption(page, kFinished);
        await expectEggRenderPicture(page, {});
        assert.deepEqual(page.problems, []);
        await page.close();
    });

    test('a long draw shows the busy caption and the picture growing, and input waits', async () => {
        // One thread, held at a look for a Stop part way through: a draw lasts until the test
        // lets it go on, whatever the engine's speed.
        const single = await startSession(site, {isolated: false});
        const page = await openPage(single);
        // What the page shows while the draw goes on, and the caption when each dialog came.
        await page.evaluate(busy => {
            window.seen = {busyFrames: 0, busyFramesWithRed: 0, dialogCaptions: []};
            worker.addEventListener('message', event => {
                if (event.data.type !== 'picture' || document.getElementById('caption').textContent !== busy) {
                    return;
                }
                seen.busyFrames++;
                const pixels = new Uint8Array(event.data.bytes);
                for (let i = 0; i < pixels.length; i += 4) {
                    if (pixels[i] === 255 && pixels[i + 1] === 0) {
                        seen.busyFramesWithRed++;
                        break;
                    }
                }
            });
            new MutationObserver(records => {
                for (const record of records) {
                    for (const node of record.addedNodes) {
                        if (node.tagName === 'DIALOG') {
                            seen.dialogCaptions.push(document.getElementById('caption').textContent);
                        }
                    }
                }
            }).observe(document.body, {childList: true});
        }, kBusy);
        const box = await openDialog(page, 'Parameters', 'Parameters');
        // The densest grid of the default egg that the full walk plays cell by cell.
        await field(box, kIds.resolution).fill('2900');
        await field(box, kIds.resolution).press('Enter');
        await box.waitFor({state: 'detached', timeout: kDeadline});
        // Past the first show of the picture: looks come every 10 ms, shows every 30 ms.
        const hold = await paceDraws(page, {holdAt: 5});
        await page.evaluate(() => seen.dialogCaptions = []);
        await clickCommand(page, 'DRAW');
        await hold.reached();
        assert.equal(await page.locator('h1').textContent(), kBusy);
        const held = await page.evaluate(() => ({...seen}));
        assert.ok(held.busyFramesWithRed > 0, `the grid showed while the draw went on (${JSON.stringify(held)})`);
        const {width, height} = await canvasSize(page);
        const whole = eggRenderPng({resolution: 2900}, width, height);
        assert.ok((await canvasAgainstPng(page, whole)).differ > 0,
                  'the picture is not finished while the draw is held');
        // The page's own thread answers while the draw goes on, and a command given now
        // waits for the draw to end, as in the window.
        await clickCommand(page, 'Equasion');
        await page.waitForTimeout(200);
        assert.equal(await dialog(page, 'Choose Equasion').count(), 0, 'the dialog came within the draw');
        await hold.release();
        await waitForCaption(page, kFinished);
        await dialog(page, 'Choose Equasion').waitFor({timeout: kDeadline});
        assert.deepEqual(await page.evaluate(() => seen.dialogCaptions), [kFinished],
                         'the dialog came after the draw');
        await expectEggRenderPicture(page, {resolution: 2900});
        await page.keyboard.press('Escape');
        await single.close();
    });
});

describe('Parameters', () => {
    // One press of OK: what the user types (untouched fields keep what the dialog showed),
    // the message it brings (none: the dialog closes) and what is stored, even when refused.
    const kDefaults = {resolution: '720', radius: '23', alpha: '2.7182818', modulus: '2'};
    const table = [
        {name: 'untouched', typed: {}, message: null, stored: {}},
        {name: 'negative resolution', typed: {resolution: '-1'}, message: kNegative,
         stored: {resolution: '-1'}},
        {name: 'negative radius before the modulus', typed: {radius: '-2', modulus: '1'},
         message: kNegative, stored: {radius: '-2', modulus: '1'}},
        {name: 'negative alpha before the egg size', typed: {radius: '0.5', alpha: '-1'},
         message: kNegative, stored: {radius: '0.5', alpha: '-1'}},
        {name: 'small radius before the modulus', typed: {radius: '0.99', modulus: '0'},
         message: kTooSmall, stored: {radius: '0.99', modulus: '0'}},
        {name: 'negative zero radius is too small', typed: {radius: '-0'}, message: kTooSmall,
         stored: {radius: '-0'}},
        {name: 'negative modulus is a modulus fault', typed: {modulus: '-5'}, message: kModulus,
         stored: {modulus: '-5'}},
        {name: 'no upper limits',
         typed: {resolution: '100000', radius: '1e300', alpha: '1e300', modulus: '2147483647'},
         message: null,
         stored: {resolution: '100000', radius: '1e300', alpha: '1e300', modulus: '2147483647'}},
        {name: 'twelve radius digits read as nine', typed: {radius: '123456789012'},
         message: null, stored: {radius: '123456789'}},
        {name: 'long alpha read as nine', typed: {alpha: '3.14159265358979'}, message: null,
         stored: {alpha: '3.1415926'}},
        {name: 'an exponent past nine characters does not count', typed: {radius: '0.0000001e9'},
         message: kTooSmall, stored: {radius: '1e-7'}},
        {name: 'non-numeric resolution reads zero', typed: {resolution: 'abc'}, message: null,
         stored: {resolution: '0'}},
        {name: 'padded resolution', typed: {resolution: ' +42 '}, message: null,
         stored: {resolution: '42'}},
        {name: 'empty radius reads zero', typed: {radius: ''}, message: kTooSmall,
         stored: {radius: '0'}},
        {name: 'text after the radius is ignored', typed: {radius: '5 apples'}, message: null,
         stored: {radius: '5'}},
        {name: 'Latin-1 beyond ASCII is one character', typed: {alpha: '\u00e9123456789'},
         message: null, stored: {alpha: '0'}},
    ];
    for (const c of table) {
        test(`OK stores all four, then checks: ${c.name}`, async () => {
            const page = await openPage(session);
            const box = await openDialog(page, 'Parameters', 'Parameters');
            for (const [name, text] of Object.entries(c.typed)) {
                await field(box, kIds[name]).fill(text);
            }
            await field(box, kIds.ok).click();
            if (c.message) {
                const message = page.locator('dialog.egg.message[open]');
                await message.waitFor({timeout: kDeadline});
                assert.equal(await message.getAttribute('aria-label'), 'ERROR');
                assert.equal(await message.locator('.text').textContent(), c.message);
                await message.locator('button', {hasText: 'OK'}).click();
                await message.waitFor({state: 'detached', timeout: kDeadline});
                // The dialog stays open with the fields as typed; Escape leaves it.
                assert.equal(await box.count(), 1);
                for (const [name, text] of Object.entries(c.typed)) {
                    assert.equal(await field(box, kIds[name]).inputValue(), text);
                }
                await field(box, kIds.resolution).press('Escape');
            }
            await box.waitFor({state: 'detached', timeout: kDeadline});
            const stored = await storedSettings(page);
            const expected = {...kDefaults, ...c.stored};
            for (const name of Object.keys(kDefaults)) {
                assert.equal(Number(stored[name]), Number(expected[name]), `${name} stored`);
                assert.equal(Object.is(Number(stored[name]), -0), Object.is(Number(expected[name]), -0),
                             `the sign of ${name}`);
            }
            await page.close();
        });
    }

    test('opens with the stored values as the number text shows them', async () => {
        const page = await openPage(session, '?radius=1e300&alpha=0.05&resolution=-3&modulus=9');
        await waitForCaption(page, kFinished);
        const box = await openDialog(page, 'Parameters', 'Parameters');
        assert.equal(await field(box, kIds.resolution).inputValue(), '-3');
        assert.equal(await field(box, kIds.radius).inputValue(), '1.e+300');
        assert.equal(await field(box, kIds.alpha).inputValue(), '5.e-002');
        assert.equal(await field(box, kIds.modulus).inputValue(), '9');
        await box.locator(`[data-control="${kIds.cancel}"]`).click();
        await box.waitFor({state: 'detached', timeout: kDeadline});
        await page.close();
    });

    // Every way of closing: Enter in a field presses the default button, Enter on a button
    // presses that one, Escape and the title bar's close cancel; Cancel reads no field.
    const closing = [
        {name: 'Enter in a field is OK', focus: kIds.alpha, key: 'Enter', stored: '5'},
        {name: 'Enter on CANCEL cancels', focus: kIds.cancel, key: 'Enter', stored: '720'},
        {name: 'Space on OK is OK', focus: kIds.ok, key: ' ', stored: '5'},
        {name: 'Escape in a field cancels', focus: kIds.radius, key: 'Escape', stored: '720'},
        {name: 'the close button cancels', close: true, stored: '720'},
        {name: 'a click on CANCEL cancels', focus: kIds.cancel, click: true, stored: '720'},
    ];
    for (const c of closing) {
        test(`closing: ${c.name}`, async () => {
            const page = await openPage(session);
            const box = await openDialog(page, 'Parameters', 'Parameters');
            await field(box, kIds.resolution).fill('5');
            if (c.close) {
                await box.locator('.title button').click();
            } else if (c.click) {
                await field(box, c.focus).click();
            } else {
                await field(box, c.focus).focus();
                await page.keyboard.press(c.key);
            }
            await box.waitFor({state: 'detached', timeout: kDeadline});
            assert.equal((await storedSettings(page)).resolution, c.stored);
            await page.close();
        });
    }

    test('the window takes no input while the dialog is open', async () => {
        const page = await openPage(session);
        await openDialog(page, 'Parameters', 'Parameters');
        // The menu is behind the modal dialog: a click there does not reach it.
        await page.locator('#menu button', {hasText: 'DRAW'}).click({force: true, timeout: 5000})
            .catch(() => {});
        await page.keyboard.press('Escape');
        await dialog(page, 'Parameters').waitFor({state: 'detached', timeout: kDeadline});
        assert.equal(await page.title(), kTitle, 'no draw ran');
        await page.close();
    });
});

describe('Choose Equasion', () => {
    // The marks it opens with, each click writing the setting at once, closing keeping it.
    const table = [
        {name: 'opens on sine, squares clicked', start: 'sine', clicks: ['squares'],
         close: 'Escape', stored: 'squares'},
        {name: 'opens on squares, sine clicked', start: 'squares', clicks: ['sine'],
         close: 'Enter', stored: 'sine'},
        {name: 'the marked box clicked again stays marked', start: 'sine', clicks: ['sine'],
         close: 'Escape', stored: 'sine'},
        {name: 'both in turn, the last counts', start: 'sine', clicks: ['squares', 'sine', 'squares'],
         close: 'close', stored: 'squares'},
        {name: 'no click changes nothing', start: 'squares', clicks: [], close: 'Escape',
         stored: 'squares'},
    ];
    for (const c of table) {
        test(`each click writes at once: ${c.name}`, async () => {
            const page = await openPage(session, `?equation=${c.start}`);
            await waitForCaption(page, kFinished);
            const box = await openDialog(page, 'Equasion', 'Choose Equasion');
            const marks = async () => [await field(box, kIds.sine).isChecked(),
                                       await field(box, kIds.squares).isChecked()];
            assert.deepEqual(await marks(), [c.start === 'sine', c.start === 'squares']);
            for (const click of c.clicks) {
                await field(box, kIds[click]).click();
                await page.waitForFunction(
                    ([serial, id]) => document.querySelector(
                        `dialog[data-serial="${serial}"] [data-control="${id}"]`).checked,
                    [await box.getAttribute('data-serial'), kIds[click]], {timeout: kDeadline});
                assert.deepEqual(await marks(), [click === 'sine', click === 'squares']);
            }
            if (c.close === 'close') {
                await box.locator('.title button').click();
            } else {
                await page.keyboard.press(c.close);
            }
            await box.waitFor({state: 'detached', timeout: kDeadline});
            // The link is the picture's, drawn before: the dialog opened again shows the store.
            const again = await openDialog(page, 'Equasion', 'Choose Equasion');
            assert.deepEqual([await field(again, kIds.sine).isChecked(),
                              await field(again, kIds.squares).isChecked()],
                             [c.stored === 'sine', c.stored === 'squares']);
            await page.keyboard.press('Escape');
            await again.waitFor({state: 'detached', timeout: kDeadline});
            assert.equal((await storedSettings(page)).equation, c.stored);
            await page.close();
        });
    }
});

test('what the dialogs store reaches the next DRAW', async () => {
    const page = await openPage(session);
    const box = await openDialog(page, 'Parameters', 'Parameters');
    await field(box, kIds.resolution).fill('150');
    await field(box, kIds.radius).fill('35');
    await field(box, kIds.alpha).fill('77.123456789');
    await field(box, kIds.modulus).fill('4');
    await field(box, kIds.modulus).press('Enter');
    await box.waitFor({state: 'detached', timeout: kDeadline});
    const equation = await openDialog(page, 'Equasion', 'Choose Equasion');
    await field(equation, kIds.squares).click();
    await page.keyboard.press('Escape');
    await equation.waitFor({state: 'detached', timeout: kDeadline});
    await clickCommand(page, 'DRAW');
    await waitForCaption(page, kFinished);
    await expectEggRenderPicture(
        page, {resolution: 150, radius: 35, alpha: 77.123456, modulus: 4, equation: 'squares'});
    await page.close();
});

describe('the link', () => {
    // A bad value refuses the whole link: a message says why, and nothing is drawn.
    const refused = [
        'resolution=abc', 'resolution=12.5', 'resolution=', 'radius=', 'radius=1e', 'alpha=2x',
        'modulus=2.5', 'modulus=99999999999', 'equation=cosine', 'resolution=100&alpha=nope',
        `radius=${'9'.repeat(9000)}x`,
    ];
    for (const query of refused) {
        test(`refuses ?${query.length > 60 ? `${query.slice(0, 30)}... (${query.length} characters)` : query}`, async () => {
            const page = await openPage(session, `?${query}`);
            const notice = page.locator('#notice');
            await notice.waitFor({state: 'visible', timeout: kDeadline});
            // In the page's words: the setting named, its value quoted (cut when long), and
            // the notice can be closed.
            const name = query.split('&').find(p => /nope|abc|12\.5|=$|1e$|2x|2\.5|9{11}|cosine|x$/.test(p)).split('=')[0];
            const text = await notice.locator('.text').textContent();
            assert.match(text, new RegExp(`^The link's ${name} ".*" is refused: the ${name} is `));
            assert.ok(text.length < 250, `the notice is short (${text.length} characters)`);
            assert.doesNotMatch(text, /--/);
            const before = await canvasSize(page);
            await notice.locator('button').click();
            await notice.waitFor({state: 'hidden', timeout: kDeadline});
            assert.deepEqual(await canvasSize(page), before, 'the notice did not move the canvas');
            assert.equal(await page.title(), kTitle);
            assert.equal(await notBlackPixels(page), 0, 'nothing is drawn');
            // The settings are those without the link.
            assert.deepEqual(await storedSettings(page), {
                resolution: '720', radius: '23', alpha: '2.718281828', modulus: '2',
                equation: 'sine'});
            await page.close();
        });
    }

    test('Copy Link gives a link that draws the same picture', async () => {
        const settings = {resolution: '333', radius: '21.25', alpha: '1e+22', modulus: '6',
                          equation: 'squares'};
        const page = await openPage(session, `?${new URLSearchParams(settings)}`);
        await waitForCaption(page, kFinished);
        const stored = await storedSettings(page);
        assert.deepEqual(stored, {...settings, alpha: '1e+22'});
        const href = await page.locator('#link').getAttribute('href');
        const again = await openPage(session, href.slice(session.origin.length + 1));
        await waitForCaption(again, kFinished);
        await expectEggRenderPicture(again, settings);
        await again.close();
        await page.close();
    });

    // Settings changed without a DRAW leave the picture on the page, and its link.
    test('Copy Link gives the link of the picture shown, not of settings changed since', async () => {
        const settings = {resolution: '300', radius: '25', alpha: '3.5', modulus: '4',
                          equation: 'sine'};
        const page = await openPage(session, `?${new URLSearchParams(settings)}`);
        await waitForCaption(page, kFinished);
        const box = await openDialog(page, 'Parameters', 'Parameters');
        await field(box, kIds.modulus).fill('7');
        await field(box, kIds.modulus).press('Enter');
        await box.waitFor({state: 'detached', timeout: kDeadline});
        assert.deepEqual(await linkSettings(page), settings);
        await clickCommand(page, 'DRAW');
        await waitForCaption(page, kFinished);
        assert.equal((await linkSettings(page)).modulus, '7');
        await page.close();
    });
});

describe('Save', () => {
    // The type asked for, PNG unless the case says GIF, is the file egg-render writes for it.
    const table = [
        {query: {}, how: 'button'},
        {query: {resolution: 200, radius: 28, alpha: 1e6, modulus: 3, equation: 'sine'},
         how: 'Control+S'},
        {query: {resolution: 640, radius: 20, alpha: 0.25, modulus: 2, equation: 'squares'},
         how: 'button'},
        {query: {resolution: 300, radius: 25, modulus: 3}, how: 'button', type: 'gif'},
    ];
    for (const c of table) {
        const type = c.type ?? 'png';
        test(`gives egg-render's ${type.toUpperCase()}, by ${c.how}: ${new URLSearchParams(c.query)}`, async () => {
            const page = await openPage(session, Object.keys(c.query).length ?
                                                  `?${new URLSearchParams(c.query)}` : '');
            if (!Object.keys(c.query).length) {
                await clickCommand(page, 'DRAW');
            }
            await waitForCaption(page, kFinished);
            const download = page.waitForEvent('download', {timeout: kDeadline});
            if (c.how === 'button') {
                await page.locator('#tools button', {hasText: 'Save Picture'}).click();
            } else {
                await page.keyboard.press(c.how);
            }
            await chooseSaveType(page, type);
            const file = await (await download).path();
            const {width, height} = await canvasSize(page);
            assert.equal((await download).suggestedFilename(), `egg.${type}`);
            assert.ok(readFileSync(file).equals(eggRenderPng(c.query, width, height, type)),
                      'the saved bytes are egg-render\'s');
            await page.close();
        });
    }
});

test('without the isolation headers the page draws the same picture on one thread', async () => {
    const plain = await startSession(site, {isolated: false});
    try {
        const page = await openPage(plain, '?resolution=900&alpha=31.5&modulus=3');
        assert.equal(await page.evaluate(() => crossOriginIsolated), false);
        await waitForCaption(page, kFinished);
        await expectEggRenderPicture(page, {resolution: 900, alpha: 31.5, modulus: 3});
        await page.close();
    } finally {
        await plain.close();
    }
});

test('the message box closes with Enter or Escape, and the dialog stays open as typed', async () => {
    const page = await openPage(session);
    const box = await openDialog(page, 'Parameters', 'Parameters');
    await field(box, kIds.modulus).fill('1');
    for (const key of ['Enter', 'Escape']) {
        await field(box, kIds.modulus).press('Enter');
        const message = page.locator('dialog.egg.message[open]');
        await message.waitFor({timeout: kDeadline});
        assert.equal(await message.locator('.text').textContent(), kModulus);
        await page.keyboard.press(key);
        await message.waitFor({state: 'detached', timeout: kDeadline});
        assert.equal(await box.count(), 1, `the dialog is open after ${key} on the message`);
        assert.equal(await field(box, kIds.modulus).inputValue(), '1');
    }
    await field(box, kIds.modulus).fill('3');
    await field(box, kIds.modulus).press('Enter');
    await box.waitFor({state: 'detached', timeout: kDeadline});
    assert.equal((await storedSettings(page)).modulus, '3');
    await page.close();
});

describe('Copy', () => {
    test('Ctrl+C puts the picture on the clipboard', async () => {
        const page = await openPage(session, '?resolution=350&alpha=7.25&modulus=4');
        await waitForCaption(page, kFinished);
        await page.evaluate(() => navigator.clipboard.writeText('nothing yet'));
        await page.keyboard.press('Control+C');
        // The browser may encode the image again: its pixels are what counts.
        const clipped = await pollPage(page, async () => {
            const items = await navigator.clipboard.read();
            const item = items.find(i => i.types.includes('image/png'));
            if (!item) {
                return null;
            }
            const bytes = new Uint8Array(await (await item.getType('image/png')).arrayBuffer());
            let text = '';
            for (const byte of bytes) {
                text += String.fromCharCode(byte);
            }
            return btoa(text);
        }, 'a picture on the clipboard');
        const png = Buffer.from(clipped, 'base64');
        assert.deepEqual(await canvasAgainstPng(page, png), {differ: 0, first: null});
        await page.close();
    });

    test('"Copy egg-render Command" gives the command that draws the picture', async () => {
        const page = await openPage(session, '?resolution=410&radius=19&alpha=1e-3&equation=squares');
        await waitForCaption(page, kFinished);
        await page.evaluate(() => navigator.clipboard.writeText(''));
        await page.locator('#tools button', {hasText: 'Copy egg-render Command'}).click();
        const text = await pollPage(page, async () => (await navigator.clipboard.readText()) || null,
                                    'the command on the clipboard');
        const {width, height} = await canvasSize(page);
        assert.equal(text, 'egg-render --resolution 410 --radius 19 --alpha 0.001 --modulus 2 ' +
                               `--equation squares --size ${width}x${height} --output egg.png`);
        await page.close();
    });
});
