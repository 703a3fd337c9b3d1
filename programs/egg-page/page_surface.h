// The page's window as the renderer's drawing surface: caption, client size and erase through
// the window, the drawing operations onto the page's picture by the same raster code as
// egg-render's image, shown on the page as it grows.
#pragma once

#include <chrono>
#include <optional>
#include <thread>

#include "core/drawing_surface.h"
#include "core/raster.h"

class CWnd;

class PageSurface final : public DrawingSurface {
public:
    explicit PageSurface(CWnd &window);

    void SetCaption(const char *text) override;
    ClientSize GetClientSize() override;
    void EraseClientArea() override;
    void SetWindowOrigin(int32_t x, int32_t y) override { context_.SetWindowOrigin(x, y); }
    void SelectWhitePen() override { context_.SelectWhitePen(); }
    void MoveTo(int32_t x, int32_t y) override { context_.MoveTo(x, y); }
    void LineTo(int32_t x, int32_t y) override { context_.LineTo(x, y); }
    void SetPixel(int32_t x, int32_t y, COLORREF colour) override {
        context_.SetPixel(x, y, colour);
    }
    void SetPixels(const PixelRun &run) override;

    // The grid's pixels may come from every computing thread; they gather in a layer that
    // the drawing thread copies onto the picture when it shows it.
    bool TakesPixelsInAnyOrder() const override { return true; }
    void BeginGrid(uint64_t cells) override;
    void GridProgress() override;
    void EndGrid() override;

    void OpenDrawingContext() override;

private:
    void ShowIfDue();
    void CopyLayer();

    CWnd &window_;
    RasterContext context_;
    std::optional<PixelLayer> layer_;
    std::thread::id owner_ = std::this_thread::get_id();
    std::chrono::steady_clock::time_point lastShown_ = std::chrono::steady_clock::now();
};
