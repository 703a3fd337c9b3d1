// The fast draw against the full walk: the same pixels, for every radius the settings can hold,
// on both sides of the grid's density and on every instruction set, and at the rim pixels that
// only a few cells of a huge grid reach.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/cell_formulas.h"
#include "core/fast_draw.h"
#include "core/grid_engine.h"
#include "core/image_surface.h"
#include "core/renderer.h"
#include "core/stats_surface.h"
#include "core/tee_surface.h"
#include "core/vector_isa.h"
#include "tests/core/hit_recorder.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int32_t kMostResolution = 2147483647;

PixelSet WalkedPixels(int32_t n, double radius, ClientSize size) {
    EggSettingsRecord settings;
    settings.resolution = n;
    settings.radius = radius;
    HitRecorder walked(size);
    DrawEgg(walked, settings, {.walk = GridWalk::kFull});
    return walked.hit();
}

struct Window {
    const char *name;
    ClientSize size;
};

const Window kWindows[] = {{"400x400", {400, 400}}, {"1000x800", {1000, 800}}};

// Radii that stress every branch of the enclosures: none at all, tiny, the ones whose rim
// meets pixel edges or corners exactly (42, 50, 90, 100, 120), the eye on or just inside the
// sphere, mirrored points beyond 150, negative, huge and not finite.
const double kRadii[] = {0.0,    1e-300, 1.0,   5.0,   23.0,   42.0,  50.0,     90.0,  100.0,
                         120.0,  140.0,  149.0, 149.5, 149.99, 150.0, 150.0001, 151.0, 200.0,
                         1000.0, -23.0,  kNaN,  kInf,  -kInf,  1e300, -1e300};

// Below the density, where the cells leave pixels out, and at it, where nearly every pixel of
// the egg is hit, the sets must be those of the walk alike.
const int32_t kResolutions[] = {1, 2, 5, 720, 2900};

TEST(FastDraw, HitsThePixelsTheFullWalkHits) {
    for (const Window &window : kWindows) {
        for (double radius : kRadii) {
            for (int32_t n : kResolutions) {
                SCOPED_TRACE(testing::Message()
                             << window.name << ", radius " << radius << ", resolution " << n);
                const PixelSet walked = WalkedPixels(n, radius, window.size);
                const std::optional<PixelSet> fast =
                    FindHitPixels(n, radius, ClientRect(window.size));
                ASSERT_TRUE(fast.has_value());
                EXPECT_EQ(fast->size(), walked.size()) << Differences(walked, *fast);
                EXPECT_EQ(Differences(walked, *fast), "");
            }
        }
    }
}

// Denser grids, the largest window, windows of odd and of no size, on every instruction set
// the machine has.
TEST(FastDraw, HitsThePixelsTheFullWalkHitsOnDenseGridsAndEveryInstructionSet) {
    struct DenseCase {
        int32_t n;
        double radius;
        ClientSize size;
    };
    const DenseCase cases[] = {
        {9000, 23.0, {400, 400}},      {6000, 100.0, {1000, 800}}, {6000, 200.0, {1000, 800}},
        {6000, 1e300, {1000, 800}},    {5000, 42.0, {1000, 800}},  {4000, 140.0, {16384, 16384}},
        {3000, 23.0, {401, 301}},      {3000, 23.0, {1, 1}},       {3000, 23.0, {0, 0}},
        {3000, 149.9, {16384, 16384}},
    };
    for (const DenseCase &c : cases) {
        const PixelSet walked = WalkedPixels(c.n, c.radius, c.size);
        for (VectorIsa isa : AllVectorIsas()) {
            if (!VectorIsaSupported(isa))
                continue;
            OverrideVectorIsa(isa);
            SCOPED_TRACE(testing::Message()
                         << VectorIsaName(isa) << ", radius " << c.radius << ", resolution " << c.n
                         << ", " << c.size.width << "x" << c.size.height);
            const std::optional<PixelSet> fast = FindHitPixels(c.n, c.radius, ClientRect(c.size));
            ASSERT_TRUE(fast.has_value());
            EXPECT_EQ(fast->size(), walked.size());
            EXPECT_EQ(Differences(walked, *fast), "");
        }
    }
    OverrideVectorIsa(std::nullopt);
}

// The whole draw, colours and outline included, under both equations.
TEST(FastDraw, DrawsThePictureOfTheFullWalk) {
    for (int32_t equation : {EQUATION_SINE, EQUATION_SQUARES}) {
        for (double radius : {23.0, -23.0, 150.0001, 1e300, kInf}) {
            for (int32_t n : {0, 1, 3000}) {
                for (const Window &window : kWindows) {
                    EggSettingsRecord settings;
                    settings.resolution = n;
                    settings.radius = radius;
                    settings.equation = equation;
                    settings.modulus = 3;
                    SCOPED_TRACE(testing::Message()
                                 << window.name << ", radius " << radius << ", resolution " << n
                                 << ", equation " << equation);
                    ImageSurface walked(window.size.width, window.size.height);
                    DrawEgg(walked, settings, {.walk = GridWalk::kFull});
                    ImageSurface fast(window.size.width, window.size.height);
                    DrawEgg(fast, settings, {.walk = GridWalk::kFast});
                    EXPECT_TRUE(fast.image().pixels() == walked.image().pixels());
                    EXPECT_EQ(fast.caption(), FINISHED_CAPTION);
                }
            }
        }
    }
}

// The pixels some cell of rows i0..i1 and columns j0..j1 lands on, computed cell by cell with
// the formulas as written.
PixelSet PatchPixels(int32_t n, double radius, const LogicalRect &rect, int64_t i0, int64_t i1,
                     int64_t j0, int64_t j1) {
    PixelSet hit(rect);
    const double dn = static_cast<double>(n);
    for (int64_t i = std::max<int64_t>(i0, 0); i <= std::min<int64_t>(i1, n - 1); ++i) {
        const double phi = GridCellAngle(i, dn);
        for (int64_t j = std::max<int64_t>(j0, 0); j <= std::min<int64_t>(j1, n - 1); ++j) {
            ProjectGridCell(phi, GridCellAngle(j, dn), radius);
            if (rect.Contains(currentPoint.x, currentPoint.y))
                hit.Insert(currentPoint.x, currentPoint.y);
        }
    }
    return hit;
}

// The index nearest an angle.
int64_t IndexOf(double angle, int32_t n) {
    return int64_t(std::llround(angle / GRID_HALF_TURN * double(n)));
}

// Tie probes: the rim's outermost pixels, the pole and the outline's widest point are reached
// by a handful of a huge grid's cells at most, all in a small patch of rows and columns that
// can be walked whole. Every pixel such a patch reaches must be in the fast draw's set.
TEST(FastDraw, HitsThePixelsOnlyAFewCellsOfAHugeGridReach) {
    struct ProbeCase {
        int32_t n;
        double radius;
        ClientSize size;
    };
    const ProbeCase cases[] = {
        {kMostResolution, 23.0, {400, 400}},   {kMostResolution, -23.0, {400, 400}},
        {kMostResolution, 5.0, {400, 400}},    {kMostResolution, 100.0, {1000, 800}},
        {kMostResolution, 140.0, {1000, 800}}, {kMostResolution, 42.0, {1000, 800}},
        {kMostResolution, 50.0, {1000, 800}},  {kMostResolution, 200.0, {1000, 800}},
    };
    constexpr int64_t kHalf = 300;  // rows and columns each way of a patch's centre
    const double quarter = std::acos(0.0);
    for (const ProbeCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "radius " << c.radius << ", resolution " << c.n << ", "
                                        << c.size.width << "x" << c.size.height);
        const LogicalRect rect = ClientRect(c.size);
        const std::optional<PixelSet> fast = FindHitPixels(c.n, c.radius, rect);
        ASSERT_TRUE(fast.has_value());
        // Rows (phi) and columns (theta) of each patch's centre.
        std::vector<std::pair<double, double>> centres = {
            {quarter, 0.0},          // the top pole, where every row meets
            {0.0, quarter},          // the outline's widest point, where sin(theta) rounds to 1
            {2 * quarter, quarter},  // the left end of the grid's last rows
            {quarter, 2 * quarter},  // the bottom, near the grid's last column
        };
        if (std::fabs(c.radius) < EYE_DISTANCE) {
            // The silhouette's extremes: where the line of sight grazes the sphere.
            const double graze = std::asin(std::fabs(c.radius) / EYE_DISTANCE);
            centres.insert(centres.end(), {{graze, quarter},
                                           {2 * quarter - graze, quarter},
                                           {quarter, graze},
                                           {quarter, 2 * quarter - graze}});
        }
        for (const auto &[phi, theta] : centres) {
            const int64_t i = IndexOf(phi, c.n), j = IndexOf(theta, c.n);
            const PixelSet patch =
                PatchPixels(c.n, c.radius, rect, i - kHalf, i + kHalf, j - kHalf, j + kHalf);
            patch.ForEach([&](int32_t x, int32_t y) {
                EXPECT_TRUE(fast->Contains(x, y))
                    << "(" << x << ", " << y << ") from the patch around row " << i << ", column "
                    << j;
            });
        }
    }
}

// Exhaustive walks of whole rows and columns of a grid that is still cheap to walk, far above
// the density: the rim pixels they reach are the rarest.
TEST(FastDraw, HitsEveryPixelWholeRowsAndColumnsReach) {
    const int32_t n = 2000000;
    for (double radius : {23.0, 42.0, 100.0}) {
        const ClientSize size{1000, 800};
        const LogicalRect rect = ClientRect(size);
        const std::optional<PixelSet> fast = FindHitPixels(n, radius, rect);
        ASSERT_TRUE(fast.has_value());
        const double graze = std::asin(std::fabs(radius) / EYE_DISTANCE);
        const int64_t row = IndexOf(graze, n), column = IndexOf(std::acos(0.0), n);
        for (const PixelSet &line : {PatchPixels(n, radius, rect, row, row, 0, n - 1),
                                     PatchPixels(n, radius, rect, 0, n - 1, column, column)}) {
            line.ForEach([&](int32_t x, int32_t y) {
                EXPECT_TRUE(fast->Contains(x, y))
                    << "radius " << radius << ": (" << x << ", " << y << ")";
            });
        }
    }
}

TEST(FastDraw, GivesUpWhenItsBudgetRunsOutOrTheDrawIsCancelled) {
    const LogicalRect rect = ClientRect({400, 400});
    HitSearchLimits small;
    small.budget = 10000;
    EXPECT_FALSE(FindHitPixels(kMostResolution, 23.0, rect, small).has_value());
    EXPECT_GT(LastHitSearchWork(), small.budget);

    Cancellation cancel;
    cancel.Request();
    HitSearchLimits cancelled;
    cancelled.cancel = &cancel;
    EXPECT_FALSE(FindHitPixels(kMostResolution, 23.0, rect, cancelled).has_value());
}

TEST(FastDraw, TellsOfEveryHitPixelOnceAsItGoes) {
    const LogicalRect rect = ClientRect({400, 400});
    PixelSet told(rect);
    size_t calls = 0, repeated = 0;
    uint64_t decided = 0;
    bool decidedRose = true;
    HitSearchLimits limits;
    limits.decided = [&](uint64_t cells) {
        decidedRose = decidedRose && cells >= decided;
        decided = cells;
    };
    limits.found = [&](const std::vector<int32_t> &x, const std::vector<int32_t> &y) {
        ++calls;
        for (size_t k = 0; k < x.size(); ++k)
            repeated += !told.Insert(x[k], y[k]);
    };
    const std::optional<PixelSet> hit = FindHitPixels(kMostResolution, 23.0, rect, limits);
    ASSERT_TRUE(hit.has_value());
    EXPECT_GT(calls, 1u);
    EXPECT_EQ(repeated, 0u);
    EXPECT_EQ(told.size(), hit->size());
    EXPECT_EQ(Differences(told, *hit), "");
    // And of the cells it has decided, every one at the end.
    EXPECT_TRUE(decidedRose);
    EXPECT_EQ(decided, uint64_t(kMostResolution) * uint64_t(kMostResolution));
}

// Where the fast draw's budget runs out the full walk draws the grid, with the same picture.
TEST(FastDraw, TheFullWalkTakesOverWhereTheFastDrawWouldCostMore) {
    EggSettingsRecord settings;
    settings.resolution = 6000;
    settings.radius = 42.0;  // its rim meets the pixel column 350 exactly
    HitSearchLimits limits;
    limits.budget = uint64_t(6000) * 6000 / 4;
    EXPECT_FALSE(FindHitPixels(6000, 42.0, ClientRect({1000, 800}), limits).has_value())
        << "the fast draw no longer runs out here: pick a costlier case";
    for (int threads : {1, 4}) {
        ImageSurface cheapest(1000, 800), walked(1000, 800);
        DrawEgg(cheapest, settings, {.threads = threads});
        DrawEgg(walked, settings, {.walk = GridWalk::kFull, .threads = threads});
        EXPECT_TRUE(cheapest.image().pixels() == walked.image().pixels()) << threads;
    }
}

// Statistics count cells, so they always walk every cell, whatever else shares the draw.
TEST(FastDraw, StatisticsStillCountEveryCell) {
    EggSettingsRecord settings;
    settings.resolution = 4000;
    ImageSurface image(400, 400);
    StatsSurface stats;
    TeeSurface tee;
    tee.Add(&image);
    tee.Add(&stats);
    EXPECT_FALSE(tee.KeepsOnlyClientPixels());
    DrawEgg(tee, settings);
    EXPECT_EQ(stats.Totals().cells, uint64_t(4000) * 4000);

    ImageSurface alone(400, 400);
    EXPECT_TRUE(
        PrefersFastDraw(alone, settings, {.walk = GridWalk::kCheapest, .threads = 1}, {400, 400}));
    DrawEgg(alone, settings, {.threads = 1});
    EXPECT_TRUE(alone.image().pixels() == image.image().pixels());
}

// A tee keeps only client pixels when each of its surfaces does, at the first one's size or at
// none (a surface that keeps no pixel, such as a progress report).
TEST(FastDraw, ATeeKeepsOnlyClientPixelsWhenAllItsSurfacesDoAtOneSize) {
    ImageSurface first(400, 300), same(400, 300), other(300, 400);
    HitRecorder none({0, 0});
    const auto keeps = [](std::vector<DrawingSurface *> surfaces) {
        TeeSurface tee;
        for (DrawingSurface *s : surfaces)
            tee.Add(s);
        tee.GetClientSize();
        return tee.KeepsOnlyClientPixels();
    };
    EXPECT_TRUE(keeps({&first, &same}));
    EXPECT_TRUE(keeps({&first, &none}));
    EXPECT_FALSE(keeps({&first, &other}));
    EXPECT_FALSE(keeps({&none, &first})) << "the grid would be drawn for no pixels at all";
    StatsSurface stats;
    EXPECT_FALSE(keeps({&first, &stats}));
}

// Above the density, and by the cells each of the full walk's threads would take.
TEST(FastDraw, IsChosenOnlyAboveTheDensityAndForSurfacesThatKeepOnlyPixels) {
    EggSettingsRecord settings;
    ImageSurface image(400, 400);
    const ClientSize size{400, 400};
    EXPECT_FALSE(
        PrefersFastDraw(image, settings, {.walk = GridWalk::kCheapest, .threads = 1}, size));
    settings.resolution = 10000;
    EXPECT_TRUE(
        PrefersFastDraw(image, settings, {.walk = GridWalk::kCheapest, .threads = 1}, size));
    EXPECT_FALSE(
        PrefersFastDraw(image, settings, {.walk = GridWalk::kCheapest, .threads = 15}, size));
    EXPECT_FALSE(PrefersFastDraw(image, settings, {.walk = GridWalk::kFull, .threads = 1}, size));
    settings.resolution = 100000;
    EXPECT_TRUE(
        PrefersFastDraw(image, settings, {.walk = GridWalk::kCheapest, .threads = 15}, size));
    StatsSurface stats;
    EXPECT_FALSE(
        PrefersFastDraw(stats, settings, {.walk = GridWalk::kCheapest, .threads = 1}, size));
    EXPECT_FALSE(PrefersFastDraw(stats, settings, {.walk = GridWalk::kFast, .threads = 1}, size));
    settings.resolution = 1;
    EXPECT_TRUE(PrefersFastDraw(image, settings, {.walk = GridWalk::kFast, .threads = 1}, size));
}

}  // namespace

namespace {

// The enclosures take the library's sines and cosines to err by less than one ulp (and allow
// eight): this library, at the grid's angles, against long double.
TEST(FastDraw, TheLibrarysSinesAndCosinesErrByLessThanAnUlpAtTheGridsAngles) {
    if (std::numeric_limits<long double>::digits < 64)
        GTEST_SKIP() << "no long double wider than double here";
    double worst = 0.0, worstAngle = 0.0;
    const auto check = [&](double angle) {
        for (const auto &[computed, exact] :
             {std::pair{std::sin(angle), std::sin(static_cast<long double>(angle))},
              std::pair{std::cos(angle), std::cos(static_cast<long double>(angle))}}) {
            const double rounded = static_cast<double>(exact);
            const double ulp = std::nextafter(std::fabs(rounded), kInf) - std::fabs(rounded);
            const double error =
                double(std::fabs(static_cast<long double>(computed) - exact)) / ulp;
            if (error > worst) {
                worst = error;
                worstAngle = angle;
            }
        }
    };
    for (int32_t n : {720, 2900, 100000, 2147483647}) {
        const double dn = static_cast<double>(n);
        // The ends, where sine and cosine are smallest or turn, and a spread between.
        for (int64_t k = 0; k < 2000; ++k) {
            check(GridCellAngle(k, dn));
            check(GridCellAngle(n - 1 - k, dn));
            check(GridCellAngle(int64_t(n) / 2 - 1000 + k, dn));
        }
        for (int64_t k = 0; k < 20000; ++k)
            check(GridCellAngle(int64_t(double(n - 1) * double(k) / 19999.0), dn));
    }
    EXPECT_LT(worst, 1.0) << "at angle " << worstAngle;
    RecordProperty("worst_ulps", std::to_string(worst));
}

}  // namespace
