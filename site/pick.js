// Which form of the program's module this browser loads: SIMD128 where WebAssembly takes a
// SIMD instruction, threads where shared memory is allowed (a cross-origin isolated page). A
// classic script, for importScripts in a worker as for a <script> element.
//
//   importScripts('pick.js');
//   const form = eggEngineForm();  // 'plain', 'simd', 'threads' or 'simd-threads'
'use strict';

// A function that returns i8x16.popcnt of a splat: valid only with SIMD128.
const kEggSimdProbe = new Uint8Array([
    0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0, 65, 0, 253,
    15, 253, 98, 11,
]);

function eggHasSimd() {
    try {
        return WebAssembly.validate(kEggSimdProbe);
    } catch (e) {
        return false;
    }
}

function eggHasThreads() {
    if (typeof SharedArrayBuffer !== 'function')
        return false;
    if (typeof crossOriginIsolated !== 'undefined' && !crossOriginIsolated)
        return false;
    try {
        new WebAssembly.Memory({initial: 1, maximum: 1, shared: true});
        return true;
    } catch (e) {
        return false;
    }
}

function eggEngineForm() {
    const simd = eggHasSimd(), threads = eggHasThreads();
    return simd && threads ? 'simd-threads' : simd ? 'simd' : threads ? 'threads' : 'plain';
}

if (typeof module !== 'undefined')
    module.exports = {eggEngineForm, eggHasSimd, eggHasThreads};
