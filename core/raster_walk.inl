// The clipped line walk of raster.h. The walk takes max(|dx|, |dy|) steps along its major
// axis; after t of them the minor axis has moved floor((2 minor t + major) / (2 major)),
// which is what the error term of the loop counts. That closed form lets the walk start at
// the first step inside the rectangle and stop after the last one.
#pragma once

#include <algorithm>
#include <cstdint>

namespace raster_detail {

__extension__ using Wide = __int128;  // exact products of two 34-bit values

// Floor and ceiling of a / b for b > 0.
inline Wide FloorDiv(Wide a, Wide b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
inline Wide CeilDiv(Wide a, Wide b) {
    return -FloorDiv(-a, b);
}

// Steps t at which start + step * t lies in [0, limit).
inline void AxisRange(int64_t start, int step, int32_t limit, Wide &lo, Wide &hi) {
    if (step > 0) {
        lo = -Wide(start);
        hi = Wide(limit) - 1 - start;
    } else {
        lo = Wide(start) - (limit - 1);
        hi = start;
    }
}

}  // namespace raster_detail

template <typename Plot>
void WalkClippedLine(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int32_t width, int32_t height,
                     Plot &&plot) {
    using raster_detail::Wide;
    if (width <= 0 || height <= 0) {
        return;
    }
    const int64_t dx = x1 > x0 ? x1 - x0 : x0 - x1;
    const int64_t dy = y1 > y0 ? y1 - y0 : y0 - y1;
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;

    // Name the axes major (a) and minor (b).
    const bool xMajor = dx >= dy;
    const int64_t da = xMajor ? dx : dy;
    const int64_t db = xMajor ? dy : dx;
    if (da == 0) {
        return;  // start and end coincide: nothing is drawn
    }
    const int64_t a0 = xMajor ? x0 : y0;
    const int64_t b0 = xMajor ? y0 : x0;
    const int sa = xMajor ? sx : sy;
    const int sb = xMajor ? sy : sx;
    const int32_t limitA = xMajor ? width : height;
    const int32_t limitB = xMajor ? height : width;

    Wide tLo = 0;
    Wide tHi = Wide(da) - 1;
    Wide lo, hi;
    raster_detail::AxisRange(a0, sa, limitA, lo, hi);
    tLo = std::max(tLo, lo);
    tHi = std::min(tHi, hi);

    // minor(t) = floor((2 db t + da) / (2 da)) must lie in [mLo, mHi].
    Wide mLo, mHi;
    raster_detail::AxisRange(b0, sb, limitB, mLo, mHi);
    if (db == 0) {
        if (mLo > 0 || mHi < 0) {
            return;
        }
    } else {
        const Wide twoDa = Wide(2) * da;
        const Wide twoDb = Wide(2) * db;
        tLo = std::max(tLo, raster_detail::CeilDiv(twoDa * mLo - da, twoDb));
        tHi = std::min(tHi, raster_detail::CeilDiv(twoDa * (mHi + 1) - da, twoDb) - 1);
    }
    if (tLo > tHi) {
        return;
    }

    const int64_t twoDa = 2 * da;
    const int64_t twoDb = 2 * db;
    const Wide num = Wide(twoDb) * tLo + da;
    int64_t minor = int64_t(num / twoDa);
    int64_t rem = int64_t(num % twoDa);
    const int64_t first = int64_t(tLo);
    const int64_t last = int64_t(tHi);
    for (int64_t t = first; t <= last; ++t) {
        const int64_t a = a0 + sa * t;
        const int64_t b = b0 + sb * minor;
        if (xMajor) {
            plot(int32_t(a), int32_t(b));
        } else {
            plot(int32_t(b), int32_t(a));
        }
        rem += twoDb;
        if (rem >= twoDa) {
            rem -= twoDa;
            ++minor;
        }
    }
}
