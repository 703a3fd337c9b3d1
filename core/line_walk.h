// The integer line walk that every raster draws its lines with.
#pragma once

#include <cstdint>

// Calls plot(x, y) for every point of the integer line walk from (x0, y0) towards (x1, y1)
// that lies inside [0, width) x [0, height), in walk order, without the end point. The walk
// is the classic error-term one:
//     dx = |x1 - x0|, dy = -|y1 - y0|, err = dx + dy
//     while not at the end: plot; e2 = 2 err;
//         if e2 >= dy: err += dy, step x;  if e2 <= dx: err += dx, step y
// Only the part inside the rectangle is visited, so a line across the 32-bit range is cheap.
template <typename Plot>
void WalkClippedLine(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int32_t width, int32_t height,
                     Plot &&plot);

#include "core/raster_walk.inl"
