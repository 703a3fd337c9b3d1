// A drawing surface that plays every operation onto several surfaces in turn, counting the
// pixels as they pass. It takes pixels in any order when all of its surfaces do.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "core/drawing_surface.h"

class TeeSurface : public DrawingSurface, private PositionPasses {
public:
    void Add(DrawingSurface *surface) { surfaces_.push_back(surface); }
    uint64_t pixels() const { return pixels_.load(); }

    void SetCaption(const char *text) override {
        ForEachSurface(&DrawingSurface::SetCaption, text);
    }
    // The first surface's size; the others are asked too, so that a recording shows the call.
    // A surface without a client area (the statistics) answers 0 x 0, which must not win.
    ClientSize GetClientSize() override {
        std::optional<ClientSize> size;
        sizes_.clear();
        for (auto *s : surfaces_) {
            const ClientSize each = s->GetClientSize();
            sizes_.push_back(each);
            if (!size)
                size = each;
        }
        return size.value_or(ClientSize{});
    }
    void EraseClientArea() override { ForEachSurface(&DrawingSurface::EraseClientArea); }
    void SetWindowOrigin(int32_t x, int32_t y) override {
        ForEachSurface(&DrawingSurface::SetWindowOrigin, x, y);
    }
    void SelectWhitePen() override { ForEachSurface(&DrawingSurface::SelectWhitePen); }
    void MoveTo(int32_t x, int32_t y) override { ForEachSurface(&DrawingSurface::MoveTo, x, y); }
    void LineTo(int32_t x, int32_t y) override { ForEachSurface(&DrawingSurface::LineTo, x, y); }
    void SetPixel(int32_t x, int32_t y, COLORREF colour) override {
        SetPixels({&x, &y, &colour, 1});
    }
    void SetPixels(const PixelRun &run) override {
        for (auto *s : surfaces_)
            s->SetPixels(run);
        const uint64_t pixels = pixels_.fetch_add(run.Calls()) + run.Calls();
        Report(std::max(pixels, cellsDone_.load(std::memory_order_relaxed)));
    }
    bool TakesPixelsInAnyOrder() const override {
        return !surfaces_.empty() &&
               std::all_of(surfaces_.begin(), surfaces_.end(),
                           [](const DrawingSurface *s) { return s->TakesPixelsInAnyOrder(); });
    }
    // Only when every surface had, when last asked, the first one's client size, which the
    // grid is drawn for, or none (it then keeps no pixel at all).
    bool KeepsOnlyClientPixels() const override {
        if (surfaces_.empty())
            return false;
        const ClientSize first = sizes_.empty() ? ClientSize{} : sizes_.front();
        for (size_t k = 0; k < surfaces_.size(); ++k) {
            if (!surfaces_[k]->KeepsOnlyClientPixels() || k >= sizes_.size())
                return false;
            const ClientSize own = sizes_[k];
            const bool none = own.width == 0 || own.height == 0;
            if (!none && (own.width != first.width || own.height != first.height))
                return false;
        }
        return true;
    }
    void BeginGrid(uint64_t cells) override { ForEachSurface(&DrawingSurface::BeginGrid, cells); }
    void GridProgress() override { ForEachSurface(&DrawingSurface::GridProgress); }
    void GridCellsDone(uint64_t cells) override {
        ForEachSurface(&DrawingSurface::GridCellsDone, cells);
        // The fast draw accounts for cells without playing each, so progress goes by its count.
        cellsDone_.store(cells, std::memory_order_relaxed);
        Report(std::max(cells, pixels_.load()));
    }
    void EndGrid() override { ForEachSurface(&DrawingSurface::EndGrid); }
    // The passes of every surface that makes them, as many as the one that needs the most.
    PositionPasses *GetPositionPasses() override {
        for (auto *s : surfaces_) {
            if (s->GetPositionPasses() != nullptr)
                return this;
        }
        return nullptr;
    }
    void OpenDrawingContext() override { ForEachSurface(&DrawingSurface::OpenDrawingContext); }
    void CloseDrawingContext() override { ForEachSurface(&DrawingSurface::CloseDrawingContext); }

    void OnProgress(std::function<void(uint64_t)> callback) { onProgress_ = std::move(callback); }

private:
    int64_t MorePositionPasses() override {
        int64_t passes = 0;
        for (auto *s : surfaces_) {
            if (PositionPasses *own = s->GetPositionPasses())
                passes = std::max(passes, own->MorePositionPasses());
        }
        return passes;
    }
    void SetPositions(int64_t pass, const PixelRun &run, const PixelColours &colours) override {
        for (auto *s : surfaces_) {
            if (PositionPasses *own = s->GetPositionPasses())
                own->SetPositions(pass, run, colours);
        }
    }

    // Plays one operation onto every surface, in the order they were added.
    template <typename... Params, typename... Args>
    void ForEachSurface(void (DrawingSurface::*operation)(Params...), const Args &...args) {
        for (auto *s : surfaces_)
            (s->*operation)(args...);
    }

    // One thread at a time reports; the others go on drawing.
    void Report(uint64_t cells) {
        if (onProgress_ && progressMutex_.try_lock()) {
            onProgress_(cells);
            progressMutex_.unlock();
        }
    }

    std::vector<DrawingSurface *> surfaces_;
    std::vector<ClientSize> sizes_;  // of each surface, when last asked
    // 64 bits on every target: a grid has up to 2^62 cells, and size_t is 32 bits in wasm.
    std::atomic<uint64_t> pixels_{0};
    std::atomic<uint64_t> cellsDone_{0};  // as the fast draw last told
    std::mutex progressMutex_;
    std::function<void(uint64_t)> onProgress_;
};
