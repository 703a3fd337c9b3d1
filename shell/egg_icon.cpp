#include "shell/egg_icon.h"

#include <algorithm>
#include <utility>

#include "core/colour.h"
#include "core/image_surface.h"
#include "core/renderer.h"
#include "core/settings.h"
#include "platform/gdi.h"

double EggIconRadius(int32_t side) {
    // 15 units fill 256 pixels; the factor is exact in binary, so every side's radius is too.
    return double(side) * (15.0 / 256.0);
}

namespace {

// From this side up the egg's own pixels make the icon; below it they are too few to show the
// egg, only a blob of them.
constexpr int32_t kExactFrom = 48;
// Each pixel of a smaller icon is the average of this many by this many of the egg's.
constexpr int32_t kSamples = 8;

// The picture egg-render draws for the side and the icon's radius, its black ground as 0.
std::vector<uint32_t> DrawnIcon(int32_t side) {
    EggSettingsRecord settings;
    settings.radius = EggIconRadius(side);
    ImageSurface surface(side, side);
    DrawEgg(surface, settings);
    std::vector<uint32_t> pixels = surface.image().pixels();
    for (uint32_t &pixel : pixels) {
        if (pixel == kPixelBlack) {
            pixel = 0;
        }
    }
    return pixels;
}

// The egg drawn kSamples times as large, each block of it one pixel, for a crisp egg at small
// sizes: as opaque as the block lies inside the egg's outline, which makes a smooth edge; white
// along that edge, where the outline is; inside, red or white as the block is mostly one or
// the other, and a blend of the two only where they are even, so that the surface keeps its
// pattern of red and white instead of a pink mean.
std::vector<uint32_t> SmoothedIcon(int32_t side) {
    const int32_t large = side * kSamples;
    const std::vector<uint32_t> drawn = DrawnIcon(large);
    // Each row of the large picture lies inside the egg from its first drawn pixel to its last.
    std::vector<std::pair<int32_t, int32_t>> inside(size_t(large), {large, -1});
    for (int32_t y = 0; y < large; ++y) {
        for (int32_t x = 0; x < large; ++x) {
            if (drawn[size_t(y) * size_t(large) + size_t(x)] != 0) {
                inside[size_t(y)].first = std::min(inside[size_t(y)].first, x);
                inside[size_t(y)].second = x;
            }
        }
    }
    constexpr int32_t kAll = kSamples * kSamples;
    const uint32_t red = PixelFromColour(COLOUR_RED) & 0xFFFFFF;
    std::vector<uint32_t> pixels(size_t(side) * size_t(side));
    for (int32_t y = 0; y < side; ++y) {
        for (int32_t x = 0; x < side; ++x) {
            int32_t covered = 0, reds = 0, drawnSamples = 0;
            bool outline = false;  // whether a row's first or last pixel inside lies here
            for (int32_t dy = 0; dy < kSamples; ++dy) {
                const auto [first, last] = inside[size_t(y * kSamples + dy)];
                outline |=
                    first <= last && ((first >= x * kSamples && first < (x + 1) * kSamples) ||
                                      (last >= x * kSamples && last < (x + 1) * kSamples));
                for (int32_t dx = 0; dx < kSamples; ++dx) {
                    const int32_t at = x * kSamples + dx;
                    covered += at >= first && at <= last;
                    const uint32_t pixel =
                        drawn[size_t(y * kSamples + dy) * size_t(large) + size_t(at)];
                    drawnSamples += pixel != 0;
                    reds += pixel != 0 && (pixel & 0xFFFFFF) == red;
                }
            }
            if (covered == 0) {
                continue;
            }
            // How red the block is, from 0 (white) to 255 (red): its share of red samples,
            // pushed away from the middle.
            int32_t redness = 255;
            if (outline) {
                redness = 0;
            } else if (drawnSamples > 0) {
                const int32_t share = 255 * reds / drawnSamples;
                redness = std::clamp((share - 90) * 255 / 75, 0, 255);
            }
            const uint32_t alpha = uint32_t((255 * covered + kAll / 2) / kAll);
            const uint32_t other = uint32_t(255 - redness);
            pixels[size_t(y) * size_t(side) + size_t(x)] =
                alpha << 24 | 0xFFu << 16 | other << 8 | other;
        }
    }
    return pixels;
}

}  // namespace

std::vector<uint32_t> EggIconPixels(int32_t side) {
    return side >= kExactFrom ? DrawnIcon(side) : SmoothedIcon(side);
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
