// Pixel drawing with window origin, pen and clipping, over a buffer of 32-bit pixels.
// The window's client-area drawing context and the image renderer share it, so both show
// the same pixels for the same client size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/colour.h"
#include "core/drawing_surface.h"
#include "core/logical_pen.h"

// Pixels are stored as 0xFFRRGGBB, the layout of an opaque 32-bit RGB image.
using Pixel = uint32_t;

constexpr Pixel PixelFromColour(COLORREF c) {
    return 0xFF000000u | (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu);
}

inline constexpr Pixel PIXEL_BLACK = PixelFromColour(COLOUR_BLACK);

// A view of someone else's pixels; stride is in pixels.
struct PixelBuffer {
    Pixel *pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    ptrdiff_t stride = 0;

    Pixel &at(int32_t x, int32_t y) const { return pixels[y * stride + x]; }
};

// A half-open rectangle of device pixels; empty when right <= left or bottom <= top.
struct PixelRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    bool empty() const { return right <= left || bottom <= top; }
    void include(int32_t x, int32_t y);
};

// The drawing-context half of a surface: origin, pen, current position, line and pixel.
class RasterContext {
public:
    explicit RasterContext(PixelBuffer buffer) : buffer_(buffer) {}

    void SetWindowOrigin(int32_t x, int32_t y) { logical_.SetWindowOrigin(x, y); }
    void SelectWhitePen() { pen_ = PixelFromColour(COLOUR_WHITE); }
    void MoveTo(int32_t x, int32_t y) { logical_.MoveTo(x, y); }
    void LineTo(int32_t x, int32_t y);
    void SetPixel(int32_t x, int32_t y, COLORREF colour);
    void SetPixels(const PixelRun &run);
    // SetPixels for a buffer nobody shows while it is drawn: callable from several threads at
    // once, which may set one pixel alike, and with no dirty rectangle kept.
    void StorePixels(const PixelRun &run) const;

    const PixelBuffer &buffer() const { return buffer_; }
    // The device pixels changed since the last call, as one bounding rectangle.
    PixelRect TakeDirtyRect();

private:
    PixelBuffer buffer_;
    LogicalPen logical_;
    Pixel pen_ = PIXEL_BLACK;  // a fresh context draws with the black pen
    PixelRect dirty_;
};

// Fills a buffer with one pixel value.
void FillBuffer(const PixelBuffer &buffer, Pixel value);

// A W x H image that owns its pixels, black when made.
class RasterImage {
public:
    RasterImage(int32_t width, int32_t height);
    PixelBuffer buffer() { return {pixels_.data(), width_, height_, width_}; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    Pixel pixel(int32_t x, int32_t y) const { return pixels_[size_t(y) * size_t(width_) + x]; }
    const std::vector<Pixel> &pixels() const { return pixels_; }

private:
    int32_t width_;
    int32_t height_;
    std::vector<Pixel> pixels_;
};
