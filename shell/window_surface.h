// The main window as the renderer's drawing surface: the window serves caption, client size
// and erase; a client-area drawing context, open for one draw, serves the rest.
#pragma once

#include <chrono>
#include <optional>

#include "core/cancellation.h"
#include "core/drawing_surface.h"
#include "platform/client_dc.h"

class CWnd;

class WindowSurface final : public DrawingSurface {
public:
    // now reads the clock that paces the showing of the picture and the looking for a close
    // request; tests hand in one of their own.
    explicit WindowSurface(CWnd &window, CClientDC::ClockReading now = &CClientDC::Clock::now)
        : window_(window), now_(now) {}

    void SetCaption(const char *text) override;
    ClientSize GetClientSize() override;
    void EraseClientArea() override;

    // Drawing before the context opens or after it closes draws nothing.
    void SetWindowOrigin(int32_t x, int32_t y) override {
        if (dc_)
            dc_->SetWindowOrg(x, y);
    }
    void SelectWhitePen() override;
    void MoveTo(int32_t x, int32_t y) override {
        if (dc_)
            dc_->MoveTo(x, y);
    }
    void LineTo(int32_t x, int32_t y) override {
        if (dc_)
            dc_->LineTo(x, y);
    }
    void SetPixel(int32_t x, int32_t y, COLORREF colour) override {
        if (dc_)
            dc_->SetPixel(x, y, colour);
    }

    void SetPixels(const PixelRun &run) override {
        if (dc_)
            dc_->SetPixels(run);
    }
    // The grid's pixels come from every computing thread, and the picture is shown growing
    // from the drawing thread in between.
    bool TakesPixelsInAnyOrder() const override { return true; }
    bool KeepsOnlyClientPixels() const override { return true; }
    void BeginGrid(uint64_t /*cells*/) override {
        if (dc_)
            dc_->BeginPixelsFromAnyThread();
    }
    // A close request that arrives meanwhile abandons the draw: the grid's cost has no bound.
    void GridProgress() override;
    void EndGrid() override {
        if (dc_)
            dc_->EndPixelsFromAnyThread();
    }

    void OpenDrawingContext() override { dc_.emplace(&window_, now_); }
    void CloseDrawingContext() override { dc_.reset(); }

    // Requested once a close request waits; the draw then ends early.
    const Cancellation &cancellation() const { return cancellation_; }
    bool abandoned() const { return cancellation_.requested(); }

private:
    // How often, at most, a grid draw looks for a close request.
    static constexpr std::chrono::milliseconds kCloseCheckInterval{10};

    CWnd &window_;
    CClientDC::ClockReading now_;
    Cancellation cancellation_;
    CClientDC::Clock::time_point lastCloseCheck_{};
    std::optional<CClientDC> dc_;
};
