// The fast draw's search from the inside: the margins its dropped blocks rest on, held at their
// edges, and its threads, which must find what one thread finds and tell of it on the calling
// thread only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/cell_formulas.h"
#include "core/fast_draw.h"
#include "core/value_ranges.h"

namespace {

using enclosure::PixelSpan;
using enclosure::Range;
using enclosure::Span;
using enclosure::WrappedCopiesMissed;

constexpr int32_t kMostResolution = 2147483647;

// One cell as the grid computes it: the numerators -x and y over the one rounded d.
struct Cell {
    double u, y, d;
    double vx() const { return (u / d) * PROJECTION_SCALE; }
    double vy() const { return (y / d) * PROJECTION_SCALE; }
};

Range Point(double v) {
    return {v, v};
}

// Whether the test would drop a block of this one cell from the window [left, right] x
// [top, bottom], walking the rows' copies or the columns'.
bool Dropped(const Cell &c, int32_t left, int32_t right, int32_t top, int32_t bottom, bool byRows) {
    if (byRows) {
        return WrappedCopiesMissed(Point(c.vy()), Point(c.y), top, bottom, Point(c.vx()),
                                   Point(c.u), left, right, Point(c.d));
    }
    return WrappedCopiesMissed(Point(c.vx()), Point(c.u), left, right, Point(c.vy()), Point(c.y),
                               top, bottom, Point(c.d));
}

TEST(ValueRanges, PixelSpanOfOneValueIsItsTruncation) {
    const double values[] = {
        0.0,           -0.0,          0.999999, -0.999999,     183.9,        -183.9,
        0x1p31 - 0.5,  0x1p31,        -0x1p31,  -0x1p31 - 0.5, 0x1p32 + 5.0, -0x1p32 - 5.5,
        0x1p62 + 4096, 0x1p63 - 1024, 0x1p63,   -0x1p63,       1e19,         -1e300};
    for (const double v : values) {
        const int32_t t = TruncateToInt(v);
        const auto side = [](int64_t p) {
            return int32_t(std::clamp<int64_t>(p, INT32_MIN, INT32_MAX));
        };
        const Span around = PixelSpan(Point(v), side(t - 1LL), side(t + 1LL));
        EXPECT_EQ(around.lo, t) << v;
        EXPECT_EQ(around.hi, t) << v;
        // A window beside the pixel on either side gets nothing.
        if (t < INT32_MAX) {
            EXPECT_TRUE(PixelSpan(Point(v), t + 1, side(t + 3LL)).empty()) << v;
        }
        if (t > INT32_MIN) {
            EXPECT_TRUE(PixelSpan(Point(v), side(t - 3LL), t - 1).empty()) << v;
        }
    }
}

// Cells near the eye's plane, whose quotients wrap many times, each with the window placed so
// that the cell's pixel is on one of its four edges: no test may drop the block of that one cell,
// whose enclosure is as tight as can be, so the margins alone stand between it and a false drop.
TEST(ValueRanges, WrappedCopiesKeepACellOnTheWindowsEdge) {
    std::mt19937_64 random(34);
    std::uniform_real_distribution<double> numerator(-300.0, 300.0);
    std::uniform_real_distribution<double> exponent(-40.0, -4.0);
    int tried = 0;
    for (int k = 0; k < 20000; ++k) {
        const double sign = (k & 1) != 0 ? 1.0 : -1.0;
        Cell c{numerator(random), numerator(random), sign * std::exp2(exponent(random))};
        if (!(std::fabs(c.vx()) < 0x1p62 && std::fabs(c.vy()) < 0x1p62))
            continue;
        const int32_t px = TruncateToInt(c.vx()), py = TruncateToInt(c.vy());
        const int32_t width = 1 + int32_t(random() % 700), height = 1 + int32_t(random() % 700);
        const struct {
            int32_t left, top;
        } corners[] = {{px, py},
                       {px - width + 1, py - height + 1},
                       {px, py - height + 1},
                       {px - width + 1, py}};
        for (const auto &at : corners) {
            for (const bool byRows : {true, false}) {
                if ((byRows ? c.y : c.u) == 0.0)
                    continue;
                ++tried;
                EXPECT_FALSE(
                    Dropped(c, at.left, at.left + width - 1, at.top, at.top + height - 1, byRows))
                    << std::hexfloat << "u " << c.u << " y " << c.y << " d " << c.d;
            }
        }
    }
    EXPECT_GT(tried, 100000);
}

// Where the values are small enough for its margins to be below a pixel, the test does drop a
// cell that misses the window by a few pixels: it is no weaker than it means to be.
TEST(ValueRanges, WrappedCopiesDropACellBesideTheWindow) {
    const Cell cells[] = {{120.0, 80.0, 1e-7}, {-75.5, 140.25, -3e-6}, {33.0, -12.0, 2e-8}};
    // Where a window of 700 x 700 pixels lies from the cell's pixel: its nearest pixel three
    // columns or rows away, on each side.
    const struct {
        int32_t left, top;
    } sides[] = {{3, -350}, {-702, -350}, {-350, 3}, {-350, -702}};
    for (const Cell &c : cells) {
        ASSERT_GT(std::fabs(c.vx()) + std::fabs(c.vy()), 0x1p33);  // they wrap
        const int32_t px = TruncateToInt(c.vx()), py = TruncateToInt(c.vy());
        for (const auto &side : sides) {
            for (const bool byRows : {true, false}) {
                const int32_t left = px + side.left, top = py + side.top;
                EXPECT_TRUE(Dropped(c, left, left + 699, top, top + 699, byRows))
                    << side.left << ", " << side.top << (byRows ? " by rows" : " by columns");
            }
        }
    }
}

// The relative bound on the shared factor needs quotients that are normal doubles: where the
// divided numerator's quotient is subnormal the test claims nothing, and a subnormal quotient of
// the other numerator still keeps its cell.
TEST(ValueRanges, WrappedCopiesClaimNothingOfSubnormalQuotients) {
    const Cell tinyDivisor{1e-310, 50.0, 3.0};
    EXPECT_FALSE(Dropped(tinyDivisor, 100, 200, 100, 200, false));
    const Cell tinyOther{1e-300, 50.0, 1e10};  // u / d is subnormal, vx is 0
    const int32_t py = TruncateToInt(tinyOther.vy());
    EXPECT_FALSE(Dropped(tinyOther, 0, 0, py, py, true));
}

// What a search of radius and window finds on several threads against what it finds on one:
// the same pixels, and the functions of the limits called on the calling thread only, with a
// progress that never falls and ends at the whole grid.
struct Setting {
    double radius;
    int32_t width, height;
};

void ExpectThreadsFindWhatOneFinds(const Setting &c, int threads) {
    const LogicalRect rect{-(c.width / 2), -(c.height / 2), c.width - 1 - c.width / 2,
                           c.height - 1 - c.height / 2};
    const std::optional<PixelSet> alone = FindHitPixels(kMostResolution, c.radius, rect);
    ASSERT_TRUE(alone.has_value()) << c.radius;
    const std::thread::id self = std::this_thread::get_id();
    bool elsewhere = false, rose = true;
    uint64_t decided = 0;
    PixelSet told(rect);
    HitSearchLimits many;
    many.threads = threads;
    many.tick = [&] { elsewhere = elsewhere || std::this_thread::get_id() != self; };
    many.decided = [&](uint64_t cells) {
        elsewhere = elsewhere || std::this_thread::get_id() != self;
        rose = rose && cells >= decided;
        decided = cells;
    };
    many.found = [&](const std::vector<int32_t> &x, const std::vector<int32_t> &y) {
        elsewhere = elsewhere || std::this_thread::get_id() != self;
        for (size_t k = 0; k < x.size(); ++k)
            told.Insert(x[k], y[k]);
    };
    const std::optional<PixelSet> together = FindHitPixels(kMostResolution, c.radius, rect, many);
    ASSERT_TRUE(together.has_value()) << c.radius;
    EXPECT_EQ(together->size(), alone->size()) << c.radius;
    size_t differ = 0;
    alone->ForEach([&](int32_t x, int32_t y) { differ += !together->Contains(x, y); });
    EXPECT_EQ(differ, 0u) << c.radius;
    EXPECT_EQ(told.size(), together->size()) << c.radius;
    EXPECT_FALSE(elsewhere) << c.radius;
    EXPECT_TRUE(rose) << c.radius;
    EXPECT_EQ(decided, uint64_t(kMostResolution) * uint64_t(kMostResolution)) << c.radius;
}

// Quick settings, for the thread sanitizer too: a window the band fills, one it does not.
TEST(FastDraw, ThreadsShareOneSearch) {
    for (const Setting &c : {Setting{150.01, 400, 400}, Setting{23.0, 520, 460}})
        ExpectThreadsFindWhatOneFinds(c, 4);
}

// The radii just above 150, where most of the work lies near the eye's plane, in windows that
// they fill and that they do not.
TEST(FastDraw, ThreadsFindTheSamePixelsOnDenseGrids) {
    const Setting settings[] = {
        {150.0002, 400, 400}, {150.00003, 7, 3}, {150.01, 1280, 729}, {-150.5, 1, 1}};
    for (const Setting &c : settings)
        ExpectThreadsFindWhatOneFinds(c, 6);
}

// A search stopped part way has told only pixels that are hit, and its progress has not
// claimed the whole grid.
TEST(FastDraw, AStoppedSearchHasToldOnlyHitPixels) {
    const LogicalRect rect{-200, -200, 199, 199};
    const double radius = 150.01;
    const std::optional<PixelSet> whole = FindHitPixels(kMostResolution, radius, rect);
    ASSERT_TRUE(whole.has_value());
    for (const int threads : {1, 4}) {
        Cancellation cancel;
        PixelSet told(rect);
        uint64_t decided = 0;
        HitSearchLimits limits;
        limits.threads = threads;
        limits.cancel = &cancel;
        limits.decided = [&](uint64_t cells) { decided = cells; };
        // Stopped once the first pixels have been told of, mid-way through the first phase.
        limits.found = [&](const std::vector<int32_t> &x, const std::vector<int32_t> &y) {
            for (size_t k = 0; k < x.size(); ++k)
                told.Insert(x[k], y[k]);
            cancel.Request();
        };
        EXPECT_FALSE(FindHitPixels(kMostResolution, radius, rect, limits).has_value());
        size_t false_hits = 0;
        told.ForEach([&](int32_t x, int32_t y) { false_hits += !whole->Contains(x, y); });
        EXPECT_EQ(false_hits, 0u) << threads;
        EXPECT_GT(told.size(), 0u) << threads;
        EXPECT_LT(decided, uint64_t(kMostResolution) * uint64_t(kMostResolution)) << threads;
    }
}

}  // namespace
