// The program's thread: loads the page's program in the form this browser runs best and
// passes events from the page to it, one at a time as its loops ask for them.
'use strict';

importScripts('engine/pick.js');

const queue = [];
let wake = null;

// What the program's page port calls (platform/web/page_port.cpp).
const eggPort = {
    current: null,
    nextEvent() {
        return new Promise(resolve => {
            const take = () => {
                eggPort.current = queue.shift();
                resolve(eggPort.current.kind);
            };
            if (queue.length > 0) {
                take();
            } else {
                wake = take;
            }
        });
    },
    post(message, bytes) {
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
    queue.push(event.data);
    if (wake) {
        const take = wake;
        wake = null;
        take();
    }
};

// SIMD128 where the browser has it; threads where the page is cross-origin isolated, which
// shared memory needs, one thread otherwise.
const form = eggEngineForm();
// Absolute, for the module's own thread workers, which resolve names from where they are.
const folder = new URL(`program/${form}/`, self.location.href).href;
importScripts(`${folder}egg-page.js`);
EggPage({
    eggPort,
    locateFile: file => folder + file,
    mainScriptUrlOrBlob: `${folder}egg-page.js`,
}).catch(error => postMessage({type: 'notice', text: `The program could not start: ${error}`}));
