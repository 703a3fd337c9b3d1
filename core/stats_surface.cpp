#include "core/stats_surface.h"

#include "core/colour.h"

StatsSurface::StatsSurface() : dense_(size_t(kSide) * kSide, 0) {}

void StatsSurface::SetPixel(int32_t x, int32_t y, COLORREF colour) {
    const bool red = colour == COLOUR_RED;
    ++cells_;
    redCells_ += red;
    const int64_t dx = int64_t(x) + kHalf;
    const int64_t dy = int64_t(y) + kHalf;
    if (dx >= 0 && dy >= 0 && dx < kSide && dy < kSide) {
        dense_[size_t(dy) * kSide + size_t(dx)] = red ? 2 : 1;
    } else {
        sparse_[uint64_t(uint32_t(x)) << 32 | uint32_t(y)] = red;
    }
}

GridStats StatsSurface::Totals() const {
    GridStats stats{cells_, redCells_, sparse_.size(), 0};
    for (const auto &[position, red] : sparse_) {
        stats.redGridPixels += red;
    }
    for (uint8_t cell : dense_) {
        stats.gridPixels += cell != 0;
        stats.redGridPixels += cell == 2;
    }
    return stats;
}
