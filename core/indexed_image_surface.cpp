#include "core/indexed_image_surface.h"

#include <algorithm>

#include "core/shared_store.h"

void IndexedImageSurface::EraseClientArea() {
    for (int32_t y = 0; y < image_.height(); ++y)
        std::fill_n(image_.row(y), image_.width(), IndexedImage::kBlack);
}

void IndexedImageSurface::LineTo(int32_t x, int32_t y) {
    logical_.LineTo(x, y, image_.width(), image_.height(),
                    [this](int32_t px, int32_t py) { image_.at(px, py) = pen_; });
}

void IndexedImageSurface::SetPixel(int32_t x, int32_t y, COLORREF colour) {
    int32_t dx, dy;
    if (logical_.ToDevice(x, y, image_.width(), image_.height(), dx, dy))
        image_.at(dx, dy) = image_.IndexOf(colour);
}

void IndexedImageSurface::SetPixels(const PixelRun &run) {
    logical_.ForEachInside(run, image_.width(), image_.height(),
                           [this](int32_t x, int32_t y, COLORREF colour) {
                               StoreShared(image_.at(x, y), image_.IndexOf(colour));
                           });
}
