// The page under test: the site served with its isolation headers on 127.0.0.1, and the
// system's chromium, headless, with a profile of its own and nothing that reaches the network.
import {mkdtempSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {execFileSync} from 'node:child_process';
import {chromium} from 'playwright-core';

import {serveSite} from '../../../scripts/serve-web.mjs';

export const kFinished = '***** FINISHED *****';
export const kBusy = "Don't Bother me. I'm Coloring my Egg !!!";
export const kTitle = "Orbelin's Egg by Quellbrook";

// Generous: only to end a hang, never a measure of speed.
export const kDeadline = 120000;

function chromiumOnPath() {
    for (const name of ['chromium', 'chromium-browser']) {
        try {
            return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
        } catch {
        }
    }
    throw new Error('no chromium on PATH (scripts/install-deps.sh installs Debian\'s)');
}

// `log` gets the server's entry for each request (see serveSite).
export async function startSession(site, {isolated = true, log = null, viewport = {width: 640, height: 560}} = {}) {
    const server = await serveSite(site, 0, {isolated, log});
    const origin = `http://127.0.0.1:${server.address().port}`;
    const profile = mkdtempSync(path.join(tmpdir(), 'egg-web-profile-'));
    const context = await chromium.launchPersistentContext(profile, {
        executablePath: chromiumOnPath(),
        headless: true,
        args: [
            '--headless', '--disable-gpu', '--disable-background-networking',
            '--disable-component-update', '--disable-sync', '--no-first-run',
            '--no-default-browser-check',
        ],
        acceptDownloads: true,
        viewport,
        deviceScaleFactor: 1,
    });
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], {origin});
    return {
        origin,
        context,
        async close() {
            await context.close();
            await new Promise(resolve => server.close(resolve));
            rmSync(profile, {recursive: true, force: true});
        },
    };
}

// Opens the page with a query (in a viewport of that size) and waits until the program is
// ready for input.
export async function openPage(session, query = '', {viewport = null} = {}) {
    const page = await session.context.newPage();
    if (viewport) {
        await page.setViewportSize(viewport);
    }
    const problems = [];
    page.on('pageerror', error => problems.push(`page error: ${error.message}`));
    page.on('console', message => {
        if (message.type() === 'error') {
            problems.push(`console: ${message.text()}`);
        }
    });
    await page.goto(`${session.origin}/${query}`);
    await page.waitForFunction(() => document.documentElement.dataset.ready === 'true', null,
                               {timeout: kDeadline})
        .catch(error => {
            throw new Error(`waiting for the program to start: ${error.message} ${problems.slice(0, 5)}`);
        });
    page.problems = problems;
    return page;
}

// The window's caption, which the page shows in its heading (and in its tab's title beside
// the program's name).
export async function waitForCaption(page, text) {
    await page.waitForFunction(expected => document.getElementById('caption').textContent === expected,
                               text, {timeout: kDeadline})
        .catch(async error => {
            const title = await page.title();
            throw new Error(`waiting for the caption "${text}" (the title reads "${title}"): ${error.message}`);
        });
}

export async function clickCommand(page, text) {
    await page.locator('#menu button', {hasText: text}).click();
}

// Paces the page's draws from the program's worker, where the program looks for a Stop every
// few milliseconds of a draw: each look waits lookMs first, and the holdAt-th look of the page
// waits until the test releases it. On a page without threads nothing draws meanwhile, so a
// draw lasts as long as the test wants, whatever the engine's speed.
export async function paceDraws(page, {lookMs = 0, holdAt = 0} = {}) {
    const [worker] = page.workers();
    await worker.evaluate(({lookMs, holdAt}) => {
        const look = eggPort.stopWaiting;
        self.paced = {looks: 0, release: null};
        eggPort.stopWaiting = async () => {
            if (lookMs > 0) {
                await new Promise(resolve => setTimeout(resolve, lookMs));
            }
            if (++paced.looks === holdAt) {
                await new Promise(resolve => paced.release = resolve);
            }
            return look();
        };
    }, {lookMs, holdAt});
    return {
        // Until the draw waits at the hold.
        async reached() {
            const end = Date.now() + kDeadline;
            while (!await worker.evaluate(() => paced.release !== null)) {
                if (Date.now() > end) {
                    throw new Error('the draw never reached the hold');
                }
                await new Promise(resolve => setTimeout(resolve, 20));
            }
        },
        release: () => worker.evaluate(() => paced.release()),
    };
}
