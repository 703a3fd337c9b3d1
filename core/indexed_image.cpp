/*
 * Appends colours to the palette under one mutex and never reorders them, so indices already
 * stored in pixels keep their meaning.
 */
#include "core/indexed_image.h"

#include <algorithm>
#include <stdexcept>

// The palette must start in the order of kBlack, kWhite and kRed, which IndexOf returns without a
// search.
IndexedImage::IndexedImage(int32_t width, int32_t height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      indices_(size_t(width_) * size_t(height_)),
      palette_{COLOUR_BLACK, COLOUR_WHITE, COLOUR_RED} {}

uint8_t IndexedImage::IndexOfOther(COLORREF colour) {
    std::lock_guard lock(paletteMutex_);
    const auto known = std::find(palette_.begin(), palette_.end(), colour);
    if (known != palette_.end())
        return uint8_t(known - palette_.begin());
    // A 257th colour would get index 256, which wraps to 0, black, in a byte.
    if (palette_.size() == 256)
        throw std::length_error("an indexed image holds at most 256 colours");
    palette_.push_back(colour);
    return uint8_t(palette_.size() - 1);
}

std::vector<Pixel> IndexedImage::Palette() const {
    std::lock_guard lock(paletteMutex_);
    std::vector<Pixel> pixels;
    for (COLORREF colour : palette_)
        pixels.push_back(PixelFromColour(colour));
    return pixels;
}

Pixel IndexedImage::PixelAt(int32_t x, int32_t y) const {
    // An append may reallocate the palette, so reads lock too.
    std::lock_guard lock(paletteMutex_);
    return PixelFromColour(palette_[row(y)[x]]);
}
