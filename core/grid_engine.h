// The fast grid of the egg: per-draw tables in place of per-cell sines and cosines, rows
// projected with wide vectors, colours computed once per distinct pixel, and the rows spread
// over worker threads, while the surface receives every SetPixel in grid order.
#pragma once

#include <cstdint>

#include "core/drawing_surface.h"
#include "core/settings.h"

// All the machine's cores.
int DefaultRenderThreads();

// Plays the resolution x resolution grid cells onto the surface, in row order, each with the
// pixel and colour the per-cell formulas give, and leaves the last cell's projection in
// currentPoint as they do. Its tables and buffers grow linearly with the resolution.
void DrawGrid(DrawingSurface &surface, const EggSettingsRecord &settings, double radius,
              int threads);
