// A drawing surface that paints into an image of one byte a pixel, of a fixed client size;
// it takes the grid's pixels from any thread.
#pragma once

#include <atomic>
#include <string>

#include "core/drawing_surface.h"
#include "core/indexed_image.h"
#include "core/logical_pen.h"

class IndexedImageSurface : public DrawingSurface {
public:
    IndexedImageSurface(int32_t width, int32_t height) : image_(width, height) {}

    void SetCaption(const char *text) override { caption_ = text; }
    ClientSize GetClientSize() override { return {image_.width(), image_.height()}; }
    // Leaves an image that nothing has drawn on since it was made or erased as it is, so
    // that its untouched pages stay untouched.
    void EraseClientArea() override;
    void SetWindowOrigin(int32_t x, int32_t y) override { logical_.SetWindowOrigin(x, y); }
    void SelectWhitePen() override { pen_ = IndexedImage::kWhite; }
    void MoveTo(int32_t x, int32_t y) override { logical_.MoveTo(x, y); }
    void LineTo(int32_t x, int32_t y) override;
    void SetPixel(int32_t x, int32_t y, COLORREF colour) override;
    void SetPixels(const PixelRun &run) override;
    bool TakesPixelsInAnyOrder() const override { return true; }
    bool KeepsOnlyClientPixels() const override { return true; }
    // A fresh context each draw, as a window's common context comes back to its defaults.
    void OpenDrawingContext() override {
        logical_ = {};
        pen_ = IndexedImage::kBlack;
    }

    const IndexedImage &image() const { return image_; }
    const std::string &caption() const { return caption_; }

private:
    IndexedImage image_;
    LogicalPen logical_;
    uint8_t pen_ = IndexedImage::kBlack;
    std::atomic<bool> clean_{true};  // black all over
    std::string caption_;
};
