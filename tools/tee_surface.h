// A drawing surface that plays every operation onto several surfaces in turn, counting the
// pixels as they pass. It takes pixels in any order when all of its surfaces do.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "core/drawing_surface.h"

class TeeSurface : public DrawingSurface {
public:
    void Add(DrawingSurface *surface) { surfaces_.push_back(surface); }
    size_t pixels() const { return pixels_.load(); }

    void SetCaption(const char *text) override {
        for (auto *s : surfaces_)
            s->SetCaption(text);
    }
    // The first surface's size; the others are asked too, so that a recording shows the call.
    // A surface without a client area (the statistics) answers 0 x 0, which must not win.
    ClientSize GetClientSize() override {
        std::optional<ClientSize> size;
        for (auto *s : surfaces_) {
            const ClientSize each = s->GetClientSize();
            if (!size)
                size = each;
        }
        return size.value_or(ClientSize{});
    }
    void EraseClientArea() override {
        for (auto *s : surfaces_)
            s->EraseClientArea();
    }
    void SetWindowOrigin(int32_t x, int32_t y) override {
        for (auto *s : surfaces_)
            s->SetWindowOrigin(x, y);
    }
    void SelectWhitePen() override {
        for (auto *s : surfaces_)
            s->SelectWhitePen();
    }
    void MoveTo(int32_t x, int32_t y) override {
        for (auto *s : surfaces_)
            s->MoveTo(x, y);
    }
    void LineTo(int32_t x, int32_t y) override {
        for (auto *s : surfaces_)
            s->LineTo(x, y);
    }
    void SetPixel(int32_t x, int32_t y, COLORREF colour) override {
        SetPixels({&x, &y, &colour, 1});
    }
    void SetPixels(const PixelRun &run) override {
        for (auto *s : surfaces_)
            s->SetPixels(run);
        const size_t pixels = pixels_.fetch_add(run.Calls()) + run.Calls();
        // One thread at a time reports; the others go on drawing.
        if (onProgress_ && progressMutex_.try_lock()) {
            onProgress_(pixels);
            progressMutex_.unlock();
        }
    }
    bool TakesPixelsInAnyOrder() const override {
        return !surfaces_.empty() &&
               std::all_of(surfaces_.begin(), surfaces_.end(),
                           [](const DrawingSurface *s) { return s->TakesPixelsInAnyOrder(); });
    }
    void BeginGrid(uint64_t cells) override {
        for (auto *s : surfaces_)
            s->BeginGrid(cells);
    }
    int64_t MorePositionPasses() override {
        int64_t passes = 0;
        for (auto *s : surfaces_)
            passes = std::max(passes, s->MorePositionPasses());
        return passes;
    }
    void SetPositions(int64_t pass, const PixelRun &run, const PixelColours &colours) override {
        for (auto *s : surfaces_)
            s->SetPositions(pass, run, colours);
    }
    void OpenDrawingContext() override {
        for (auto *s : surfaces_)
            s->OpenDrawingContext();
    }
    void CloseDrawingContext() override {
        for (auto *s : surfaces_)
            s->CloseDrawingContext();
    }

    void OnProgress(std::function<void(size_t)> callback) { onProgress_ = std::move(callback); }

private:
    std::vector<DrawingSurface *> surfaces_;
    std::atomic<size_t> pixels_{0};
    std::mutex progressMutex_;
    std::function<void(size_t)> onProgress_;
};
