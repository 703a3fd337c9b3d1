// The eight operations the renderer plays an egg onto: a window, a recording or an image.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/colour.h"

// A run of SetPixel operations as three parallel arrays, in order, with the bounds of its
// points when the producer knows them (so that a surface need not find them again).
struct PixelRun {
    const int32_t *x = nullptr;
    const int32_t *y = nullptr;
    const COLORREF *colour = nullptr;
    size_t count = 0;
    bool bounded = false;  // whether the four bounds below hold for every point
    int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
};

struct ClientSize {
    int32_t width = 0;
    int32_t height = 0;
};

// Coordinates are logical 32-bit values; whatever falls outside the surface is clipped
// without error. The renderer tests no result of any operation.
class DrawingSurface {
public:
    virtual ~DrawingSurface() = default;

    virtual void SetCaption(const char *text) = 0;
    virtual ClientSize GetClientSize() = 0;
    // On return the whole client area is black and nothing is pending.
    virtual void EraseClientArea() = 0;
    // Logical (lx, ly) lands on client pixel (lx - x, ly - y).
    virtual void SetWindowOrigin(int32_t x, int32_t y) = 0;
    virtual void SelectWhitePen() = 0;
    virtual void MoveTo(int32_t x, int32_t y) = 0;
    // Draws from the current position up to, but not including, (x, y), which becomes current.
    virtual void LineTo(int32_t x, int32_t y) = 0;
    virtual void SetPixel(int32_t x, int32_t y, COLORREF colour) = 0;
    // The same as SetPixel for each in order; surfaces that can take a run at a time override it.
    virtual void SetPixels(const PixelRun &run) {
        for (size_t i = 0; i < run.count; ++i)
            SetPixel(run.x[i], run.y[i], run.colour[i]);
    }

    // The drawing context of a window lives from just after the first caption to just after
    // the last one; surfaces without a window have nothing to open.
    virtual void OpenDrawingContext() {}
    virtual void CloseDrawingContext() {}
};
