// A surface that keeps which client pixels the grid sets, from any thread, for the tests that
// hold the fast draw's pixels to other ways of finding them.
#pragma once

#include <mutex>
#include <string>

#include "core/drawing_surface.h"
#include "core/fast_draw.h"

// The client area's logical pixels, with the origin the renderer sets.
inline LogicalRect ClientRect(ClientSize size) {
    const int32_t left = -(size.width / 2), top = -(size.height / 2);
    return {left, top, left + size.width - 1, top + size.height - 1};
}

class HitRecorder final : public DrawingSurface {
public:
    explicit HitRecorder(ClientSize size) : size_(size), hit_(ClientRect(size)) {}

    void SetCaption(const char *) override {}
    ClientSize GetClientSize() override { return size_; }
    void EraseClientArea() override {}
    void SetWindowOrigin(int32_t, int32_t) override {}
    void SelectWhitePen() override {}
    void MoveTo(int32_t, int32_t) override {}
    void LineTo(int32_t, int32_t) override {}
    void SetPixel(int32_t x, int32_t y, COLORREF) override {
        std::lock_guard lock(mutex_);
        if (hit_.rect().Contains(x, y))
            hit_.Insert(x, y);
    }
    void SetPixels(const PixelRun &run) override {
        std::lock_guard lock(mutex_);
        for (size_t k = 0; k < run.count; ++k) {
            if (hit_.rect().Contains(run.x[k], run.y[k]))
                hit_.Insert(run.x[k], run.y[k]);
        }
    }
    bool TakesPixelsInAnyOrder() const override { return true; }
    bool KeepsOnlyClientPixels() const override { return true; }

    const PixelSet &hit() const { return hit_; }

private:
    ClientSize size_;
    std::mutex mutex_;
    PixelSet hit_;
};

// The pixels of a at which a and b differ, a few of them, for a message.
inline std::string Differences(const PixelSet &a, const PixelSet &b) {
    std::string text;
    int shown = 0;
    const auto note = [&](const PixelSet &in, const PixelSet &notIn, const char *what) {
        in.ForEach([&](int32_t x, int32_t y) {
            if (!notIn.Contains(x, y) && shown++ < 8)
                text += " (" + std::to_string(x) + ", " + std::to_string(y) + ") " + what;
        });
    };
    note(a, b, "only walked");
    note(b, a, "only fast");
    return text;
}
