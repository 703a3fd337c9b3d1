// The statistics of whole draws against a count of the plain draw's operations: on one
// thread and several, in one pass and in slices of far positions over many passes.
#include "core/stats_surface.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "core/renderer.h"
#include "tests/core/op_log.h"

namespace {

GridStats CountOperations(const EggSettingsRecord &settings) {
    OpLog log;
    DrawEgg(log, settings, {.walk = GridWalk::kPlain});
    GridStats stats;
    std::map<std::pair<int32_t, int32_t>, bool> red;
    for (const Op &p : log.Only(OpKind::SetPixel)) {
        ++stats.cells;
        stats.redCells += p.colour == COLOUR_RED;
        red[{p.x, p.y}] = p.colour == COLOUR_RED;
    }
    stats.gridPixels = red.size();
    for (const auto &[position, isRed] : red)
        stats.redGridPixels += isRed;
    return stats;
}

void ExpectTotals(const GridStats &t, const GridStats &expected) {
    EXPECT_EQ(t.cells, expected.cells);
    EXPECT_EQ(t.redCells, expected.redCells);
    EXPECT_EQ(t.gridPixels, expected.gridPixels);
    EXPECT_EQ(t.redGridPixels, expected.redGridPixels);
}

struct StatsCase {
    const char *name;
    double radius;
    int32_t equation;
};

TEST(StatsSurface, WholeDrawsInAnyOrderAndInSlices) {
    const StatsCase cases[] = {
        {"defaults", 23.0, EQUATION_SINE},
        {"eye on the sphere", 150.0, EQUATION_SQUARES},  // far positions near d = 0
        {"huge radius", 1e6, EQUATION_SINE},             // many far positions
        {"radius 1e9", 1e9, EQUATION_SQUARES},
    };
    for (const StatsCase &c : cases) {
        EggSettingsRecord settings;
        settings.resolution = 120;
        settings.radius = c.radius;
        settings.equation = c.equation;
        const GridStats expected = CountOperations(settings);
        // Few keys a pass make many passes: slices of the far positions.
        for (uint64_t keysPerPass : {StatsSurface::kKeysPerPass, uint64_t(5000), uint64_t(97)}) {
            for (int threads : {1, 4}) {
                SCOPED_TRACE(testing::Message() << c.name << ", " << keysPerPass << " keys a pass, "
                                                << threads << " threads");
                StatsSurface stats(keysPerPass);
                DrawEgg(stats, settings, {.threads = threads});
                ExpectTotals(stats.Totals(), expected);
            }
        }
        // The plain draw plays its passes cell by cell.
        StatsSurface plain(1000);
        DrawEgg(plain, settings, {.walk = GridWalk::kPlain});
        ExpectTotals(plain.Totals(), expected);
    }
}

}  // namespace
