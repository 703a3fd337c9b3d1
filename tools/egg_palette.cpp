/*
 * Turns a drawn image into one palette index per pixel, by comparing each pixel with white and
 * red.
 */
#include "tools/egg_palette.h"

void IndexEggColours(const RasterImage &image, std::vector<uint8_t> &indices) {
    constexpr Pixel white = PixelFromColour(COLOUR_WHITE);
    constexpr Pixel red = PixelFromColour(COLOUR_RED);
    static_assert(kBlackIndex == 0 && kWhiteIndex == 1 && kRedIndex == 2);
    const std::vector<Pixel> &pixels = image.pixels();
    indices.resize(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i) {
        const Pixel p = pixels[i];
        // White gives 1, red gives 1 << 1 = 2, and anything else, black included, gives 0.
        indices[i] = uint8_t((p == white) | (p == red) << 1);
    }
}
