/*
 * Draws lines and points as palette indices, after the logical pen has mapped them to device
 * pixels and clipped them. Drawing calls lower the clean flag before they store anything, and
 * erasing reads that flag to skip an image that is still black.
 */
#include "core/indexed_image_surface.h"

#include <algorithm>

#include "core/shared_store.h"

void IndexedImageSurface::EraseClientArea() {
    if (clean_.load())
        return;
    for (int32_t y = 0; y < image_.height(); ++y)
        std::fill_n(image_.row(y), image_.width(), IndexedImage::kBlack);
    clean_.store(true);
}

void IndexedImageSurface::LineTo(int32_t x, int32_t y) {
    clean_.store(false, std::memory_order_relaxed);
    logical_.LineTo(x, y, image_.width(), image_.height(),
                    [this](int32_t px, int32_t py) { image_.at(px, py) = pen_; });
}

void IndexedImageSurface::SetPixel(int32_t x, int32_t y, COLORREF colour) {
    clean_.store(false, std::memory_order_relaxed);
    int32_t dx, dy;
    if (logical_.ToDevice(x, y, image_.width(), image_.height(), dx, dy))
        image_.at(dx, dy) = image_.IndexOf(colour);
}

void IndexedImageSurface::SetPixels(const PixelRun &run) {
    // Looked at first, so that threads do not write one cache line over and over.
    if (clean_.load(std::memory_order_relaxed))
        clean_.store(false, std::memory_order_relaxed);
    logical_.ForEachInside(run, image_.width(), image_.height(),
                           [this](int32_t x, int32_t y, COLORREF colour) {
                               // Grid threads may hit the same pixel at once, so the index goes
                               // through StoreShared rather than a plain assignment.
                               StoreShared(image_.at(x, y), image_.IndexOf(colour));
                           });
}
