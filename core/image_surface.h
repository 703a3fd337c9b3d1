// A drawing surface that paints into an image of a fixed client size, for export and tests.
#pragma once

#include <string>

#include "core/drawing_surface.h"
#include "core/raster.h"

class ImageSurface : public DrawingSurface {
public:
    ImageSurface(int32_t width, int32_t height)
        : image_(width, height), context_(image_.buffer()) {}

    void SetCaption(const char *text) override { caption_ = text; }
    ClientSize GetClientSize() override { return {image_.width(), image_.height()}; }
    void EraseClientArea() override { FillBuffer(image_.buffer(), kPixelBlack); }
    void SetWindowOrigin(int32_t x, int32_t y) override { context_.SetWindowOrigin(x, y); }
    void SelectWhitePen() override { context_.SelectWhitePen(); }
    void MoveTo(int32_t x, int32_t y) override { context_.MoveTo(x, y); }
    void LineTo(int32_t x, int32_t y) override { context_.LineTo(x, y); }
    void SetPixel(int32_t x, int32_t y, COLORREF colour) override {
        context_.SetPixel(x, y, colour);
    }
    void SetPixels(const PixelRun &run) override { context_.StorePixels(run); }
    bool TakesPixelsInAnyOrder() const override { return true; }
    bool KeepsOnlyClientPixels() const override { return true; }
    // A fresh context each draw, as a window's common context comes back to its defaults.
    void OpenDrawingContext() override { context_ = RasterContext(image_.buffer()); }

    const RasterImage &image() const { return image_; }
    // The drawing context over the image, for a surface that draws on it in ways of its own.
    const RasterContext &context() const { return context_; }
    const std::string &caption() const { return caption_; }

private:
    RasterImage image_;
    RasterContext context_;
    std::string caption_;
};
