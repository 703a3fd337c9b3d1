// The logical side of a drawing context, whatever its pixels are: the window origin, the
// current position, and lines and points mapped to device pixels and clipped.
#pragma once

#include <cstdint>

#include "core/drawing_surface.h"
#include "core/line_walk.h"

class LogicalPen {
public:
    void SetWindowOrigin(int32_t x, int32_t y) {
        originX_ = x;
        originY_ = y;
    }
    void MoveTo(int32_t x, int32_t y) {
        posX_ = x;
        posY_ = y;
    }

    // Calls plot(dx, dy) for every device pixel of the line from the current position to
    // (x, y) inside width x height, without (x, y), which becomes current.
    template <typename Plot>
    void LineTo(int32_t x, int32_t y, int32_t width, int32_t height, Plot &&plot) {
        // Device coordinates in 64 bits: a logical point minus the origin can leave 32 bits.
        WalkClippedLine(int64_t(posX_) - originX_, int64_t(posY_) - originY_, int64_t(x) - originX_,
                        int64_t(y) - originY_, width, height, plot);
        MoveTo(x, y);
    }

    // The device pixel of logical (x, y); false when it lies outside width x height.
    bool ToDevice(int32_t x, int32_t y, int32_t width, int32_t height, int32_t &dx,
                  int32_t &dy) const {
        const int64_t wx = int64_t(x) - originX_, wy = int64_t(y) - originY_;
        if (wx < 0 || wy < 0 || wx >= width || wy >= height)
            return false;
        dx = int32_t(wx);
        dy = int32_t(wy);
        return true;
    }

    // Whether every point of a run lands inside width x height, judged by its bounds.
    bool Inside(const PixelRun &run, int32_t width, int32_t height) const {
        return run.bounded && int64_t(run.minX) - originX_ >= 0 &&
               int64_t(run.minY) - originY_ >= 0 && int64_t(run.maxX) - originX_ < width &&
               int64_t(run.maxY) - originY_ < height;
    }

    // Calls store(dx, dy, colour) for every point of the run inside width x height.
    template <typename Store>
    void ForEachInside(const PixelRun &run, int32_t width, int32_t height, Store &&store) const {
        const bool inside = Inside(run, width, height);
        for (size_t i = 0; i < run.count; ++i) {
            const int64_t wx = int64_t(run.x[i]) - originX_, wy = int64_t(run.y[i]) - originY_;
            if (!inside && (wx < 0 || wy < 0 || wx >= width || wy >= height))
                continue;
            store(int32_t(wx), int32_t(wy), run.colour[i]);
        }
    }

    int32_t originX() const { return originX_; }
    int32_t originY() const { return originY_; }

private:
    int32_t originX_ = 0;
    int32_t originY_ = 0;
    int32_t posX_ = 0;
    int32_t posY_ = 0;
};
