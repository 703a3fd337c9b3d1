/*
 * Draws the icon with the renderer that draws the picture, once for each size, and keeps the set
 * in a function-local static made on the first call.
 */
#include "shell/egg_icon.h"

#include "core/image_surface.h"
#include "core/renderer.h"
#include "core/settings.h"
#include "platform/gdi.h"

double EggIconRadius(int32_t side) {
    // 15 units fill 256 pixels; the factor is exact in binary, so every side's radius is too.
    return double(side) * (15.0 / 256.0);
}

std::vector<uint32_t> EggIconPixels(int32_t side) {
    // A fresh record, not the global EggSettings, so options on the command line leave the icon
    // alone.
    EggSettingsRecord settings;
    settings.radius = EggIconRadius(side);
    ImageSurface surface(side, side);
    DrawEgg(surface, settings);
    std::vector<uint32_t> pixels = surface.image().pixels();
    for (uint32_t &pixel : pixels) {
        // Zero has alpha 0, so each black pixel turns transparent, not only those outside the
        // outline.
        if (pixel == kPixelBlack) {
            pixel = 0;
        }
    }
    return pixels;
}

const IconResource &EggIcon() {
    static const IconResource icon = [] {
        IconResource drawn;
        for (const int32_t side : {16, 24, 32, 48, 64, 128}) {
            drawn.images.push_back({side, EggIconPixels(side)});
        }
        return drawn;
    }();
    return icon;
}
