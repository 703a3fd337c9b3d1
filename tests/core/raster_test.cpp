// The raster surface: the clipped line walk against the plain walk, origin, pen and clipping.
#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <vector>

#include "core/image_surface.h"
#include "core/indexed_image_surface.h"
#include "core/raster.h"
#include "core/renderer.h"

namespace {

using Points = std::vector<std::pair<int32_t, int32_t>>;

// The processor time used by this process, on all its threads. Unlike the time on the wall, it
// counts the work done here and not what other programs on a busy machine do meanwhile.
std::chrono::nanoseconds ProcessorTime() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// The walk exactly as it is defined, every step of it, keeping what lies in the rectangle.
Points PlainWalk(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int32_t w, int32_t h) {
    Points points;
    const int64_t dx = std::llabs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int64_t dy = -std::llabs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int64_t err = dx + dy;
    while (x0 != x1 || y0 != y1) {
        if (x0 >= 0 && y0 >= 0 && x0 < w && y0 < h)
            points.emplace_back(x0, y0);
        const int64_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
    return points;
}

Points ClippedWalk(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int32_t w, int32_t h) {
    Points points;
    WalkClippedLine(x0, y0, x1, y1, w, h, [&](int32_t x, int32_t y) { points.emplace_back(x, y); });
    return points;
}

TEST(WalkClippedLine, MatchesThePlainWalkForEverySmallLine) {
    // Every line between points of a 20 x 20 patch around a 7 x 5 rectangle.
    constexpr int32_t w = 7, h = 5;
    for (int x0 = -6; x0 < 14; ++x0)
        for (int y0 = -7; y0 < 13; ++y0)
            for (int x1 = -6; x1 < 14; ++x1)
                for (int y1 = -7; y1 < 13; ++y1) {
                    ASSERT_EQ(ClippedWalk(x0, y0, x1, y1, w, h), PlainWalk(x0, y0, x1, y1, w, h))
                        << "(" << x0 << ", " << y0 << ") to (" << x1 << ", " << y1 << ")";
                }
}

TEST(WalkClippedLine, MatchesThePlainWalkForLongLinesThroughTheRectangle) {
    std::mt19937_64 random(12345);
    std::uniform_int_distribution<int64_t> offset(-150000, 150000);
    for (int n = 0; n < 300; ++n) {
        const int64_t x0 = 200 + offset(random), y0 = 150 + offset(random);
        // Aim through a point of the rectangle and beyond it.
        const int64_t tx = random() % 400, ty = random() % 300;
        const int64_t x1 = tx + (tx - x0) / (1 + int64_t(random() % 3));
        const int64_t y1 = ty + (ty - y0) / (1 + int64_t(random() % 3));
        ASSERT_EQ(ClippedWalk(x0, y0, x1, y1, 400, 300), PlainWalk(x0, y0, x1, y1, 400, 300))
            << "(" << x0 << ", " << y0 << ") to (" << x1 << ", " << y1 << ")";
    }
}

TEST(WalkClippedLine, CrossesThe32BitRangeQuickly) {
    // The plain walk would take billions of steps, seconds of work; the clipped one only the
    // 400 inside.
    const auto start = ProcessorTime();
    const Points across =
        ClippedWalk(-0x100000000LL, -0x100000000LL, 0x100000000LL, 0x100000000LL, 400, 400);
    EXPECT_LT(ProcessorTime() - start, std::chrono::seconds(1));
    ASSERT_EQ(across.size(), 400u);
    for (int i = 0; i < 400; ++i)
        EXPECT_EQ(across[i], std::make_pair(i, i));

    EXPECT_TRUE(ClippedWalk(-0x100000000LL, 5, -1, 0x100000000LL, 400, 400).empty());
    EXPECT_TRUE(ClippedWalk(0, 0, 10, 10, 0, 0).empty());
}

Pixel At(const ImageSurface &s, int x, int y) {
    return s.image().pixel(x, y);
}

constexpr Pixel kWhite = PixelFromColour(COLOUR_WHITE);
constexpr Pixel kRed = PixelFromColour(COLOUR_RED);

TEST(ImageSurface, PixelLayoutIsOpaqueRgb) {
    EXPECT_EQ(kRed, 0xFFFF0000u);
    EXPECT_EQ(kWhite, 0xFFFFFFFFu);
    EXPECT_EQ(PixelFromColour(RGB(1, 2, 3)), 0xFF010203u);
    EXPECT_EQ(kPixelBlack, 0xFF000000u);
}

TEST(ImageSurface, LineLeavesOutItsEndPointAndMovesThePosition) {
    ImageSurface s(10, 10);
    s.OpenDrawingContext();
    s.SelectWhitePen();
    s.MoveTo(1, 1);
    s.LineTo(4, 1);
    s.LineTo(4, 3);
    for (int x = 1; x < 4; ++x)
        EXPECT_EQ(At(s, x, 1), kWhite) << x;
    EXPECT_EQ(At(s, 4, 1), kWhite);  // start of the second line
    EXPECT_EQ(At(s, 4, 2), kWhite);
    EXPECT_EQ(At(s, 4, 3), kPixelBlack);  // end of the second line
    EXPECT_EQ(At(s, 0, 1), kPixelBlack);
}

TEST(ImageSurface, FreshContextDrawsWithTheBlackPenAtTheOrigin) {
    ImageSurface s(8, 8);
    s.OpenDrawingContext();
    s.SetPixel(0, 0, COLOUR_RED);
    s.MoveTo(0, 0);
    s.LineTo(3, 0);
    EXPECT_EQ(At(s, 0, 0), kPixelBlack);
    EXPECT_EQ(At(s, 1, 0), kPixelBlack);

    // A context set up by one draw is gone at the next.
    s.SetWindowOrigin(-4, -4);
    s.SelectWhitePen();
    s.OpenDrawingContext();
    s.MoveTo(0, 2);
    s.LineTo(2, 2);
    EXPECT_EQ(At(s, 0, 2), kPixelBlack);
}

TEST(ImageSurface, OriginMapsLogicalToClientPixels) {
    ImageSurface s(400, 301);
    s.OpenDrawingContext();
    s.SetWindowOrigin(-200, -150);
    s.SetPixel(0, 0, COLOUR_RED);
    s.SetPixel(-200, -150, COLOUR_WHITE);
    s.SetPixel(199, 150, COLOUR_WHITE);
    EXPECT_EQ(At(s, 200, 150), kRed);
    EXPECT_EQ(At(s, 0, 0), kWhite);
    EXPECT_EQ(At(s, 399, 300), kWhite);
}

TEST(ImageSurface, ClipsPixelsAndLinesWithoutWrapping) {
    ImageSurface s(4, 4);
    s.OpenDrawingContext();
    s.SetWindowOrigin(INT32_MIN, INT32_MIN);
    // Logical INT32_MAX is far outside, not wrapped back into the image.
    s.SetPixel(INT32_MAX, INT32_MAX, COLOUR_RED);
    s.SetPixel(INT32_MIN + 4, INT32_MIN, COLOUR_RED);
    s.SetPixel(INT32_MIN + 3, INT32_MIN + 3, COLOUR_RED);
    s.SelectWhitePen();
    s.MoveTo(INT32_MAX, INT32_MIN);
    s.LineTo(INT32_MIN, INT32_MIN + 1);
    const std::vector<Pixel> &pixels = s.image().pixels();
    for (size_t n = 0; n < pixels.size(); ++n) {
        // The line ends at client (0, 1), which it leaves out.
        const Pixel expected = n == 15 ? kRed : n >= 5 && n < 8 ? kWhite : kPixelBlack;
        EXPECT_EQ(pixels[n], expected) << n;
    }
}

TEST(ImageSurface, EraseBlanksTheImage) {
    ImageSurface s(3, 3);
    s.OpenDrawingContext();
    s.SetPixel(1, 1, COLOUR_RED);
    s.EraseClientArea();
    for (Pixel p : s.image().pixels())
        EXPECT_EQ(p, kPixelBlack);
}

TEST(RasterContext, DirtyRectangleBoundsWhatChanged) {
    RasterImage image(20, 20);
    RasterContext context(image.buffer());
    EXPECT_TRUE(context.TakeDirtyRect().empty());
    context.SetPixel(3, 4, COLOUR_RED);
    context.SetPixel(30, 4, COLOUR_RED);  // clipped: not dirty
    context.MoveTo(10, 12);
    context.LineTo(5, 15);
    const PixelRect r = context.TakeDirtyRect();
    EXPECT_EQ(r.left, 3);
    EXPECT_EQ(r.top, 4);
    EXPECT_EQ(r.right, 11);
    EXPECT_EQ(r.bottom, 15);
    EXPECT_TRUE(context.TakeDirtyRect().empty());
}

TEST(ImageSurface, DefaultEggPicture) {
    ImageSurface s(400, 400);
    DrawEgg(s, EggSettingsRecord{});
    EXPECT_EQ(s.caption(), "***** FINISHED *****");
    size_t red = 0, white = 0;
    for (Pixel p : s.image().pixels()) {
        red += p == kRed;
        white += p == kWhite;
    }
    // The grid covers 108,921 pixels, 65,401 of them red; outline pixels outside the grid
    // add a few white ones.
    EXPECT_EQ(red, 65401u);
    EXPECT_GE(white, 108921u - 65401u);
    EXPECT_LT(white, 108921u - 65401u + 400u);
    EXPECT_EQ(At(s, 200, 200 - 184), kRed);  // the pole
    EXPECT_EQ(At(s, 200, 200 - 187), kPixelBlack);
}

TEST(ImageSurface, HugeRadiusDrawsQuickly) {
    EggSettingsRecord settings;
    settings.radius = 1e9;
    ImageSurface s(400, 400);
    // Walked step by step, the outline alone would be hours of work; clipped, the whole draw is
    // a fraction of a second.
    const auto start = ProcessorTime();
    DrawEgg(s, settings);
    EXPECT_LT(ProcessorTime() - start, std::chrono::seconds(2));
}

}  // namespace

namespace {

// The same operations on an image of 32-bit pixels and on one of one byte a pixel.
void PlayScript(DrawingSurface &s) {
    s.OpenDrawingContext();
    s.EraseClientArea();
    s.LineTo(9, 3);  // the black pen of a fresh context
    s.SetWindowOrigin(-10, -7);
    s.SelectWhitePen();
    s.MoveTo(-30, -30);
    s.LineTo(40, 25);  // through the image and out of it
    s.SetPixel(0, 0, COLOUR_RED);
    s.SetPixel(INT32_MIN, 3, COLOUR_RED);
    s.SetPixel(5, -2, RGB(1, 2, 3));
    s.SetPixel(-10, -7, RGB(1, 2, 3));
    const int32_t x[] = {-10, 9, 200, -11, 3};
    const int32_t y[] = {-7, 7, 0, 0, 3};
    const COLORREF colour[] = {COLOUR_WHITE, COLOUR_RED, COLOUR_RED, COLOUR_WHITE, RGB(9, 9, 9)};
    s.SetPixels(PixelRun{x, y, colour, 5});
    const PixelRun inside{x, y, colour, 2, nullptr, true, -10, 9, -7, 7};
    s.SetPixels(inside);
    s.CloseDrawingContext();
}

}  // namespace

TEST(IndexedImageSurface, ShowsWhatTheImageSurfaceShows) {
    ImageSurface rgb(20, 15);
    IndexedImageSurface indexed(20, 15);
    PlayScript(rgb);
    PlayScript(indexed);
    for (int32_t y = 0; y < 15; ++y) {
        for (int32_t x = 0; x < 20; ++x)
            ASSERT_EQ(indexed.image().PixelAt(x, y), rgb.image().pixel(x, y)) << x << ", " << y;
    }
    // Black, white and red, then the other colours in the order they came.
    const std::vector<Pixel> palette = indexed.image().Palette();
    ASSERT_EQ(palette.size(), 5u);
    EXPECT_EQ(palette[3], PixelFromColour(RGB(1, 2, 3)));
    EXPECT_EQ(palette[4], PixelFromColour(RGB(9, 9, 9)));
}

TEST(IndexedImage, HoldsAtMost256Colours) {
    IndexedImage image(1, 1);
    for (uint32_t c = 0; c < 253; ++c)
        EXPECT_EQ(image.IndexOf(RGB(7, 7, uint8_t(c))), 3 + c);
    EXPECT_EQ(image.IndexOf(RGB(7, 7, 0)), 3u);
    EXPECT_EQ(image.IndexOf(COLOUR_RED), IndexedImage::kRed);
    EXPECT_THROW(image.IndexOf(RGB(8, 8, 8)), std::length_error);
}
