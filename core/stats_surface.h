// A drawing surface that counts what the grid paints: cells, red cells, and the distinct
// logical positions set with their final colours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/drawing_surface.h"

struct GridStats {
    uint64_t cells = 0;
    uint64_t redCells = 0;
    uint64_t gridPixels = 0;
    uint64_t redGridPixels = 0;
};

class StatsSurface : public DrawingSurface {
public:
    StatsSurface();

    void SetCaption(const char *) override {}
    ClientSize GetClientSize() override { return {}; }
    void EraseClientArea() override {}
    void SetWindowOrigin(int32_t, int32_t) override {}
    void SelectWhitePen() override {}
    void MoveTo(int32_t, int32_t) override {}
    void LineTo(int32_t, int32_t) override {}
    void SetPixel(int32_t x, int32_t y, COLORREF colour) override;
    // Repeated calls on one position count as cells but mark it once.
    void SetPixels(const PixelRun &run) override;

    GridStats Totals() const;

private:
    void Mark(int32_t x, int32_t y, bool red);

    // Positions near the origin, where nearly all of them fall, live in two bit planes over a
    // dense square, one for set and one for red; the rest in a hash map.
    static constexpr int32_t kHalf = 2048;
    static constexpr int32_t kSide = 2 * kHalf;
    std::vector<uint64_t> set_, red_;
    std::unordered_map<uint64_t, bool> sparse_;  // position -> red
    uint64_t cells_ = 0;
    uint64_t redCells_ = 0;
};
