// The C interface of the engine module (egg-engine.js and egg-engine.wasm): the renderer alone,
// compiled to WebAssembly, drawing the same pictures as egg-render. Node loads it for the
// WebAssembly build's tests (tests/wasm) and for the site's icons (scripts/web-icons.js); the
// page does not (its worker runs the page's program, programs/egg-page).
//
// The module comes in the four forms of the WebAssembly build, one build folder each, that
// differ only in speed: `plain`, `simd` (SIMD128 kernels), `threads` (shared memory) and
// `simd-threads`. Each is a factory, `EggEngine(options)`, that resolves to the module; the
// functions below are its `_egg_...` exports (or through `ccall`/`cwrap`), and HEAPU8 is
// exported for the pixels.
//
// Every function is called from one thread, the one that loaded the module. Two hooks on the
// module object tell of a draw as it goes, on that thread, while egg_draw runs:
//   Module.onCaption(text)  the captions of the window: the busy one first, the finished one
//                           last
//   Module.onProgress()     the grid has grown; egg_picture_rgba() gives the picture so far.
//                           At most about every 30 ms.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Draws the egg for these settings onto a black picture of width x height pixels, exactly as
// egg-render --size WxH does, computing the grid on the given number of threads (0: all that
// egg_default_threads() gives). The settings take every value egg-render takes; the checks
// of the Parameters dialog are not made here. Returns 0, or -1 when the draw failed, for want
// of memory above all (there is no picture then).
int egg_draw(int32_t width, int32_t height, int32_t resolution, double radius, double alpha,
             int32_t modulus, int32_t equation, int32_t threads);

// The size of the last picture drawn, 0 x 0 before the first.
int32_t egg_picture_width(void);
int32_t egg_picture_height(void);

// The picture as RGBA bytes, width * 4 to a row, top row first, opaque, for a canvas's
// ImageData. It stays valid until the next call of egg_draw or egg_picture_rgba; null when
// there is no picture or no memory for this copy.
const uint8_t *egg_picture_rgba(void);

// The picture as egg-render writes it in a PNG file, byte for byte: the bytes, and their
// number through egg_png_size(). Valid until the next call of egg_png or egg_draw; null when
// there is no picture or the encoding failed.
const uint8_t *egg_png(void);
int32_t egg_png_size(void);

// The threads a draw computes on by default: the browser's logical processors in a threaded
// form of the module, 1 otherwise.
int32_t egg_default_threads(void);

// The instruction set the kernels use: "baseline" or "Simd128".
const char *egg_vector_isa(void);

#ifdef __cplusplus
}
#endif
