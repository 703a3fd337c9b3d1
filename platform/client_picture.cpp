/*
 * Copies a window's picture out for a caller, and swaps in a new picture when the client area
 * changes size. Both copy row by row, because two buffers may differ in stride.
 */
#include "platform/client_picture.h"

#include <algorithm>

#include "platform/client_area.h"
#include "platform/wnd.h"

RasterImage GetClientPicture(CWnd &window) {
    ClientArea *client = window.GetClientArea();
    if (client == nullptr) {
        return RasterImage(0, 0);
    }
    // An invalidated part shows the background once painted; the picture is that, already.
    client->PaintPendingNow();
    const PixelBuffer &pixels = client->pixels();
    RasterImage picture(pixels.width, pixels.height);
    const PixelBuffer copy = picture.buffer();
    for (int32_t y = 0; y < pixels.height; ++y) {
        std::copy_n(&pixels.at(0, y), pixels.width, &copy.at(0, y));
    }
    return picture;
}

std::optional<ResizedPicture> ResizePicture(RasterImage &picture, PixelBuffer &pixels,
                                            int32_t width, int32_t height, UINT classStyle) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == pixels.width && height == pixels.height) {
        return std::nullopt;
    }
    // Only a view: its pixels pass to resized.replaced in the swap below, so they can still be
    // read for the copy after it.
    const PixelBuffer old = pixels;
    // From 100 x 80 to 120 x 60, the right strip is {100, 0, 120, 60} and the one below, {0, 60,
    // 120, 60}, is empty.
    ResizedPicture resized{.replaced = RasterImage(width, height),
                           .kept = (classStyle & (CS_HREDRAW | CS_VREDRAW)) == 0,
                           .uncovered = {RECT{std::min(width, old.width), 0, width, height},
                                         RECT{0, std::min(height, old.height), width, height}}};
    std::swap(picture, resized.replaced);
    pixels = picture.buffer();
    for (int32_t y = 0; resized.kept && y < std::min(height, old.height); ++y) {
        std::copy_n(&old.at(0, y), std::min(width, old.width), &pixels.at(0, y));
    }
    return resized;
}
