// The fast grid of the egg: tables in place of per-cell sines and cosines, rows projected with
// wide vectors, colours computed once per distinct pixel, and the rows spread over threads; or,
// for a surface that keeps only the last colour of each pixel and a grid far denser than its
// pixels, the fast draw, which finds the pixels the cells land on without visiting every cell;
// or the plain walk, cell by cell as the formulas read, that both are checked against.
#pragma once

#include <cstdint>

#include "core/cancellation.h"
#include "core/drawing_surface.h"
#include "core/settings.h"

// How the grid's pixels are found: the cheaper of the fast draw and the full walk where the
// surface allows both; every cell walked; for comparisons, the fast draw wherever the surface
// allows it, at any density and with no work budget; or every cell one at a time on the drawing
// thread, every sine and cosine called as the formulas read: the yardstick the others are
// measured and checked against.
enum class GridWalk { kCheapest, kFull, kFast, kPlain };

// How one draw goes about its grid. Every combination holds.
struct DrawOptions {
    GridWalk walk = GridWalk::kCheapest;
    // Threads to compute the grid on: 0 means DefaultRenderThreads(), as many of them as the
    // grid's cells pay for. The plain walk keeps to the drawing thread.
    int threads = 0;
    // Once this (if any) is requested, no further piece of the grid is computed or played and
    // the draw ends early, its grid partly drawn.
    const Cancellation *cancel = nullptr;
};

// The CPUs this process may run on.
int DefaultRenderThreads();

// Plays the resolution x resolution grid cells onto the surface, each with the pixel and
// colour the per-cell formulas give. The cells come in row order, or straight from every
// computing thread to a surface that takes them in any order, or, by the fast draw, as the
// pixels they land on; then the passes of positions the surface asks for. client is the
// surface's client size, which the fast draw needs.
void DrawGrid(DrawingSurface &surface, const EggSettingsRecord &settings,
              const DrawOptions &options, ClientSize client);

// Whether DrawGrid, given the same, would take the fast draw rather than walk every cell
// (before it knows whether the fast draw's work budget holds).
bool PrefersFastDraw(const DrawingSurface &surface, const EggSettingsRecord &settings,
                     const DrawOptions &options, ClientSize client);
