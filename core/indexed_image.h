// An image of one byte a pixel, each an index into a palette: black, white and red from the
// start, and any other colour added as it is first drawn, up to 256. A quarter of the memory
// of 32-bit pixels, and what a palette PNG is made of.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "core/colour.h"
#include "core/raster.h"
#include "os/page_memory.h"

class IndexedImage {
public:
    static constexpr uint8_t kBlack = 0, kWhite = 1, kRed = 2;

    // Black all over.
    IndexedImage(int32_t width, int32_t height);

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    uint8_t *row(int32_t y) { return indices() + size_t(y) * size_t(width_); }
    const uint8_t *row(int32_t y) const { return indices() + size_t(y) * size_t(width_); }
    uint8_t &at(int32_t x, int32_t y) { return row(y)[x]; }

    // The index of a colour, added to the palette when new; throws std::length_error past
    // 256 colours. Safe on several threads at once.
    uint8_t IndexOf(COLORREF colour) {
        return colour == COLOUR_RED     ? kRed
               : colour == COLOUR_WHITE ? kWhite
               : colour == COLOUR_BLACK ? kBlack
                                        : IndexOfOther(colour);
    }

    // The colours the indices stand for, as pixels.
    std::vector<Pixel> Palette() const;
    Pixel PixelAt(int32_t x, int32_t y) const;

private:
    uint8_t IndexOfOther(COLORREF colour);

    int32_t width_;
    int32_t height_;
    uint8_t *indices() const { return static_cast<uint8_t *>(indices_.data()); }

    PageMemory indices_;  // zeroed: black
    mutable std::mutex paletteMutex_;
    std::vector<COLORREF> palette_;
};
