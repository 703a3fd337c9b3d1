// Pixel drawing with window origin, pen and clipping, over a buffer of 32-bit pixels.
// The window's client-area drawing context and the image renderer share it, so both show
// the same pixels for the same client size.
#pragma once

#include <atomic>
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

inline constexpr Pixel kPixelBlack = PixelFromColour(COLOUR_BLACK);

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
    void include(const PixelRect &rect);
};

// A bounding rectangle that several threads grow at once, and another reads while they do: it
// may then see some sides grown and others not yet, but once the threads have ended, all.
class SharedPixelRect {
public:
    void include(const PixelRect &rect);
    PixelRect load() const;

private:
    std::atomic<int32_t> left_{INT32_MAX};
    std::atomic<int32_t> top_{INT32_MAX};
    std::atomic<int32_t> right_{INT32_MIN};
    std::atomic<int32_t> bottom_{INT32_MIN};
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
    // once, which may set one pixel alike, and with no dirty rectangle kept. Returns a
    // rectangle that holds the device pixels it set.
    PixelRect StorePixels(const PixelRun &run) const;

    const PixelBuffer &buffer() const { return buffer_; }
    // The same origin, pen and position over other pixels, with nothing dirty yet.
    RasterContext OnBuffer(PixelBuffer buffer) const;
    // The device pixels changed since the last call, as one bounding rectangle.
    PixelRect TakeDirtyRect();

private:
    PixelBuffer buffer_;
    LogicalPen logical_;
    Pixel pen_ = kPixelBlack;  // a fresh context draws with the black pen
    PixelRect dirty_;
};

// Grid pixels that threads set at once while the drawing thread shows the picture growing:
// the threads store into a layer of their own, where 0 means not set, and the drawing thread
// copies what they have set onto the picture it shows. Relaxed atomics on both sides keep
// the two free of data races; a copy made after the threads have ended has every pixel.
class PixelLayer {
public:
    // A layer of the context's size with its window origin, nothing set.
    explicit PixelLayer(const RasterContext &context);

    // From any thread.
    void StorePixels(const PixelRun &run);
    // Copies every pixel set so far onto a picture of the layer's size, over what it holds,
    // and returns a rectangle that holds them all.
    PixelRect CopyOnto(const PixelBuffer &picture) const;

private:
    // Cleared here on one thread: pages that the drawing threads found untouched would
    // fault twice each, once to read and once to write, all threads queueing on one lock.
    std::vector<Pixel> pixels_;
    RasterContext context_;
    SharedPixelRect set_;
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
