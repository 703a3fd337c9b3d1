#include "core/stats_surface.h"

#include <bit>

#include "core/colour.h"

StatsSurface::StatsSurface()
    : set_(size_t(kSide) * kSide / 64, 0), red_(size_t(kSide) * kSide / 64, 0) {}

void StatsSurface::Mark(int32_t x, int32_t y, bool red) {
    const int64_t dx = int64_t(x) + kHalf;
    const int64_t dy = int64_t(y) + kHalf;
    if (dx >= 0 && dy >= 0 && dx < kSide && dy < kSide) {
        const size_t bit = size_t(dy) * kSide + size_t(dx);
        const uint64_t mask = uint64_t(1) << (bit % 64);
        set_[bit / 64] |= mask;
        red_[bit / 64] = red ? red_[bit / 64] | mask : red_[bit / 64] & ~mask;
    } else {
        sparse_[uint64_t(uint32_t(x)) << 32 | uint32_t(y)] = red;
    }
}

void StatsSurface::SetPixel(int32_t x, int32_t y, COLORREF colour) {
    const bool red = colour == COLOUR_RED;
    ++cells_;
    redCells_ += red;
    Mark(x, y, red);
}

void StatsSurface::SetPixels(const PixelRun &run) {
    for (size_t i = 0; i < run.count; ++i) {
        const bool red = run.colour[i] == COLOUR_RED;
        const uint32_t calls = run.Repeat(i);
        cells_ += calls;
        redCells_ += red ? calls : 0;
        Mark(run.x[i], run.y[i], red);
    }
}

GridStats StatsSurface::Totals() const {
    GridStats stats{cells_, redCells_, sparse_.size(), 0};
    for (const auto &[position, red] : sparse_) {
        stats.redGridPixels += red;
    }
    for (size_t i = 0; i < set_.size(); ++i) {
        stats.gridPixels += uint64_t(std::popcount(set_[i]));
        stats.redGridPixels += uint64_t(std::popcount(red_[i]));
    }
    return stats;
}
