#include "core/raster.h"

#include <algorithm>

void PixelRect::include(int32_t x, int32_t y) {
    if (empty()) {
        *this = {x, y, x + 1, y + 1};
        return;
    }
    left = std::min(left, x);
    top = std::min(top, y);
    right = std::max(right, x + 1);
    bottom = std::max(bottom, y + 1);
}

void RasterContext::SetWindowOrigin(int32_t x, int32_t y) {
    originX_ = x;
    originY_ = y;
}

void RasterContext::MoveTo(int32_t x, int32_t y) {
    posX_ = x;
    posY_ = y;
}

void RasterContext::LineTo(int32_t x, int32_t y) {
    // Device coordinates in 64 bits: a logical point minus the origin can leave 32 bits.
    const int64_t x0 = int64_t(posX_) - originX_;
    const int64_t y0 = int64_t(posY_) - originY_;
    const int64_t x1 = int64_t(x) - originX_;
    const int64_t y1 = int64_t(y) - originY_;
    WalkClippedLine(x0, y0, x1, y1, buffer_.width, buffer_.height, [&](int32_t px, int32_t py) {
        buffer_.at(px, py) = pen_;
        dirty_.include(px, py);
    });
    posX_ = x;
    posY_ = y;
}

void RasterContext::SetPixel(int32_t x, int32_t y, COLORREF colour) {
    const int64_t dx = int64_t(x) - originX_;
    const int64_t dy = int64_t(y) - originY_;
    if (dx < 0 || dy < 0 || dx >= buffer_.width || dy >= buffer_.height) {
        return;
    }
    buffer_.at(int32_t(dx), int32_t(dy)) = PixelFromColour(colour);
    dirty_.include(int32_t(dx), int32_t(dy));
}

PixelRect RasterContext::TakeDirtyRect() {
    const PixelRect taken = dirty_;
    dirty_ = {};
    return taken;
}

void FillBuffer(const PixelBuffer &buffer, Pixel value) {
    for (int32_t y = 0; y < buffer.height; ++y) {
        std::fill_n(&buffer.at(0, y), buffer.width, value);
    }
}

RasterImage::RasterImage(int32_t width, int32_t height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(size_t(width_) * size_t(height_), PIXEL_BLACK) {}
