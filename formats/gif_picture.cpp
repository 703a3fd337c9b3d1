/*
 * Turns a still picture into a one-frame GIF. The raster overload maps pixels to palette indices,
 * then hands indices and palette to the other overload, which drives a GifAnimationWriter through
 * one AddFrame and then Finish.
 */
#include "formats/gif_picture.h"

#include <stdexcept>
#include <vector>

#include "core/egg_palette.h"
#include "core/indexed_image.h"
#include "formats/gif_file.h"

namespace {

// The rate of a still picture's one frame, which an animation's first frame shares.
constexpr double kStillFramesPerSecond = 25.0;

// COLORREF keeps red in its low byte, the reverse of Pixel, so 0xFF8000 becomes 0x0080FF.
COLORREF ColourOf(Pixel pixel) {
    return RGB(uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel));
}

}  // namespace

ErrorOr<void> WriteGif(int32_t width, int32_t height, std::span<const uint32_t> palette,
                       std::span<const uint8_t> indices, int fd) {
    GifAnimationWriter gif(fd,
                           {width, height, std::vector<uint32_t>(palette.begin(), palette.end()),
                            kStillFramesPerSecond});
    // A failed frame returns here, before Finish is called.
    TRY(gif.AddFrame(indices));
    return gif.Finish();
}

ErrorOr<void> WriteGif(const RasterImage &image, int fd) {
    if (image.width() < 1 || image.height() < 1)
        return Error("a GIF needs at least one pixel in each direction");
    IndexedImage indexed(image.width(), image.height());
    try {
        for (int32_t y = 0; y < image.height(); ++y) {
            for (int32_t x = 0; x < image.width(); ++x)
                indexed.at(x, y) = indexed.IndexOf(ColourOf(image.pixel(x, y)));
        }
    } catch (const std::length_error &) {
        return Error("a GIF holds at most 256 colours");
    }
    // Taken only after the loop, since looking up a pixel's colour can add it to the palette. The
    // mask clears the byte above red, leaving 0xRRGGBB.
    std::vector<uint32_t> palette;
    for (const Pixel colour : indexed.Palette())
        palette.push_back(colour & 0xFFFFFF);
    return WriteGif(image.width(), image.height(), palette, IndicesOf(indexed), fd);
}
