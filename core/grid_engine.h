// The fast grid of the egg: tables in place of per-cell sines and cosines, rows projected with
// wide vectors, colours computed once per distinct pixel, and the rows spread over threads; or,
// for a surface that keeps only the last colour of each pixel and a grid far denser than its
// pixels, the fast draw, which finds the pixels the cells land on without visiting every cell.
#pragma once

#include <cstdint>

#include "core/cancellation.h"
#include "core/drawing_surface.h"
#include "core/settings.h"

// How the grid's pixels are found: the cheaper of the fast draw and the full walk where the
// surface allows both; every cell walked; or, for comparisons, the fast draw wherever the
// surface allows it, at any density and with no work budget.
enum class GridWalk { kCheapest, kFull, kFast };

// The CPUs this process may run on.
int DefaultRenderThreads();

// Plays the resolution x resolution grid cells onto the surface, each with the pixel and
// colour the per-cell formulas give, and leaves the last cell's projection in currentPoint as
// they do. The cells come in row order, or straight from every computing thread to a surface
// that takes them in any order; then the passes of positions the surface asks for. Threads 0
// means DefaultRenderThreads(), as many of them as the grid's cells pay for. Once cancel (if
// any) is requested, no further chunk is computed or played and the draw ends early. client
// is the surface's client size, which the fast draw needs.
void DrawGrid(DrawingSurface &surface, const EggSettingsRecord &settings, double radius,
              int threads, const Cancellation *cancel = nullptr,
              GridWalk walk = GridWalk::kCheapest, ClientSize client = {});

// Whether DrawGrid, given the same, would take the fast draw rather than walk every cell
// (before it knows whether the fast draw's work budget holds).
bool PrefersFastDraw(const DrawingSurface &surface, const EggSettingsRecord &settings,
                     double radius, GridWalk walk, ClientSize client, int threads);
