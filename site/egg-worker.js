// The program's thread: loads the page's program in the form this browser runs best and
// passes events from the page to it, one at a time as its loops ask for them.
'use strict';

// The site's build puts these two in this file, for the worker to fetch nothing twice that
// the page fetched already (messages.js); as sources they are loaded here.
importScripts('messages.js', 'pick.js');

const queue = [];
let wake = null;
let stopAsked = false;
// Between the program's "drawing" and its "drawEnd".
let drawRuns = false;
// A task of its own for stopWaiting, behind what the page has sent: a channel's message runs
// at once, where a timer may wait a few milliseconds.
const yieldChannel = new MessageChannel();
let yieldDone = null;
yieldChannel.port1.onmessage = () => yieldDone();

function fail(text) {
    postMessage({type: 'notice', text});
}

// What the program's page port calls (platform/web/page_port.cpp).
const eggPort = {
    current: null,
    nextEvent() {
        return new Promise(resolve => {
            const take = () => {
                eggPort.current = queue.shift();
                resolve();
            };
            if (queue.length > 0) {
                take();
            } else {
                wake = take;
            }
        });
    },
    // Lets this thread's own event loop run, so that what the page sent meanwhile is queued,
    // and tells whether a Stop came (which is taken; all else stays queued in its order).
    // The program calls it between chunks of a draw, which nothing else can interrupt.
    stopWaiting() {
        return new Promise(resolve => {
            yieldDone = () => {
                const asked = stopAsked;
                stopAsked = false;
                resolve(asked);
            };
            yieldChannel.port2.postMessage(null);
        });
    },
    post(message, bytes) {
        const fault = eggMessageFault(kEggMessages, message.type, message, Boolean(bytes));
        if (fault) {
            // Told on the page and in the console: the program stops here, where it sent it.
            const text = `The program sent a message the page does not know: ${fault}`;
            console.error(text);
            fail(text);
            throw new Error(text);
        }
        if (message.type === 'drawing' || message.type === 'drawEnd') {
            drawRuns = message.type === 'drawing';
        }
        // When the program sent it, on this thread's clock: how long a draw took, for one.
        message.sent = performance.now();
        if (bytes) {
            message.bytes = bytes;
            postMessage(message, [bytes]);
        } else {
            postMessage(message);
        }
    },
};

self.onmessage = event => {
    const fault = eggMessageFault(kEggEvents, event.data.kind, event.data, false);
    if (fault) {
        const text = `The page sent an event the program does not know: ${fault}`;
        console.error(text);
        fail(text);
        return;
    }
    // A Stop outside a draw stops nothing, later or now.
    if (event.data.kind === 'stop') {
        stopAsked = true;
        return;
    }
    // The window takes no command while it draws: one given meanwhile (before the page had
    // shown its commands disabled) is dropped, not run after the draw.
    if (drawRuns && event.data.kind === 'command' && event.data.dialog === undefined) {
        return;
    }
    queue.push(event.data);
    if (wake) {
        const take = wake;
        wake = null;
        take();
    }
};

// A script fetched once and handed on as a blob: the module's thread workers then load it
// from here, not each from the network again.
async function scriptBlobUrl(url) {
    const response = await fetch(url);
    if (!response.ok) {
        throw new Error(`${url}: ${response.status} ${response.statusText}`);
    }
    return URL.createObjectURL(new Blob([await response.arrayBuffer()], {type: 'text/javascript'}));
}

async function start() {
    // SIMD128 where the browser has it; threads where the page is cross-origin isolated,
    // which shared memory needs, one thread otherwise.
    const form = eggEngineForm();
    const folder = new URL(`program/${form}/`, self.location.href).href;
    const threads = form.endsWith('threads');
    const [main, threadScript] = await Promise.all([
        scriptBlobUrl(`${folder}egg-page.js`),
        threads ? scriptBlobUrl(`${folder}egg-page.worker.js`) : null,
    ]);
    importScripts(main);
    postMessage({type: 'loading', form});
    await EggPage({
        eggPort,
        locateFile: file => file.endsWith('.worker.js') && threadScript ? threadScript : folder + file,
        mainScriptUrlOrBlob: main,
    });
}

start().catch(error => fail(`The program could not start: ${error.message || error}`));
