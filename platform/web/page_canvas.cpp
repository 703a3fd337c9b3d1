/*
 * Turns pixels into what the page's canvas takes. ShowPicture sends a part of the picture either
 * as a single colour, with no pixel data, or as the part's rows in RGBA bytes, built by the same
 * AppendRgba that serves RgbaBytes. The part must lie inside the picture, as its rows are cut out
 * unclipped.
 */
#include "platform/web/page_canvas.h"

#include "platform/web/page_port.h"

void AppendRgba(std::vector<uint8_t> &rgba, std::span<const Pixel> pixels) {
    // The canvas takes R, G, B, A bytes; pixels are 0xAARRGGBB words.
    for (const Pixel pixel : pixels) {
        // 0xFF102030 becomes 10 20 30 FF; the pixel's own alpha is dropped and each one goes out
        // opaque.
        rgba.insert(rgba.end(),
                    {static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
                     static_cast<uint8_t>(pixel), 0xFF});
    }
}

std::vector<uint8_t> RgbaBytes(std::span<const Pixel> pixels) {
    std::vector<uint8_t> rgba;
    rgba.reserve(pixels.size() * 4);
    AppendRgba(rgba, pixels);
    return rgba;
}

void ShowPicture(const RasterImage &picture, const PixelRect &part, std::optional<Pixel> fill) {
    PageMessage message(fill ? "fill" : "picture");
    message.Int("width", picture.width())
        .Int("height", picture.height())
        .Int("left", part.left)
        .Int("top", part.top)
        .Int("columns", part.right - part.left)
        .Int("rows", part.bottom - part.top);
    if (fill) {
        PostToPage(message.Int("colour", *fill & 0xFFFFFF));
        return;
    }
    std::vector<uint8_t> rgba;
    rgba.reserve(size_t(part.right - part.left) * size_t(part.bottom - part.top) * 4);
    for (int32_t y = part.top; y < part.bottom; ++y) {
        // Rows lie one after another in the picture: at width 100, row 2 of a part with left 5
        // starts at pixel 205.
        AppendRgba(rgba, std::span(picture.pixels())
                             .subspan(size_t(y) * size_t(picture.width()) + size_t(part.left),
                                      size_t(part.right - part.left)));
    }
    PostToPage(message, rgba);
}
