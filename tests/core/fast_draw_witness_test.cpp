// The fast draw's pixels at the densest grid, each reached by a cell that really lands on it.
// For a pixel, the points of the sphere that project into it are found by inverting the
// projection at points spread over the pixel; the cells nearest them are projected with the
// engine's own kernels and then with the formulas as written. A pixel of the set for which no
// such cell turns up is one that an enclosure claimed wrongly; a pixel outside the set for which
// one does is one the fast draw missed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "core/cell_formulas.h"
#include "core/grid_angles.h"
#include "core/grid_kernels.h"
#include "core/renderer.h"
#include "tests/core/drawn_radii.h"
#include "tests/core/hit_recorder.h"
#include "tests/core/witness_search.h"

namespace {

using witness::Cell;
using witness::Samples;
using witness::WitnessSearch;

constexpr int32_t kMostResolution = 2147483647;

// The pixels of the set to prove: every one along its edges (next to a pixel outside it or
// the window's edge), where a wrong enclosure would add one, and a spread of the rest; and the
// pixels outside it next to its edges.
struct Chosen {
    std::vector<std::pair<int32_t, int32_t>> in, out;
};

Chosen ChoosePixels(const PixelSet &hit, size_t mostEdge, size_t mostInner, size_t mostOut,
                    std::mt19937_64 &random) {
    const LogicalRect &rect = hit.rect();
    std::vector<std::pair<int32_t, int32_t>> edge, inner, out;
    for (int32_t y = rect.top; y <= rect.bottom; ++y) {
        for (int32_t x = rect.left; x <= rect.right; ++x) {
            bool bordered = false;
            for (const auto &[dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                const int32_t nx = x + dx, ny = y + dy;
                bordered = bordered || !rect.Contains(nx, ny) ||
                           hit.Contains(nx, ny) != hit.Contains(x, y);
            }
            if (!hit.Contains(x, y)) {
                if (bordered)
                    out.push_back({x, y});
            } else {
                (bordered ? edge : inner).push_back({x, y});
            }
        }
    }
    // An even spread of at most `most` of them, from a random start.
    const auto spread = [&random](std::vector<std::pair<int32_t, int32_t>> &all, size_t most) {
        if (all.size() <= most)
            return;
        std::vector<std::pair<int32_t, int32_t>> kept;
        const double step = double(all.size()) / double(most);
        const double start = std::uniform_real_distribution<double>(0.0, step)(random);
        for (size_t k = 0; k < most; ++k)
            kept.push_back(all[size_t(start + step * double(k))]);
        all.swap(kept);
    };
    spread(edge, mostEdge);
    spread(inner, mostInner);
    spread(out, mostOut);
    edge.insert(edge.end(), inner.begin(), inner.end());
    return {edge, out};
}

struct WitnessCase {
    ClientSize size;
    std::vector<double> radii;
};

std::string Name(const WitnessCase &c) {
    return std::to_string(c.size.width) + "x" + std::to_string(c.size.height);
}

// Named, not dumped as bytes, in the tests' names.
void PrintTo(const WitnessCase &c, std::ostream *os) {
    *os << Name(c);
}

class FastDrawWitnesses : public testing::TestWithParam<WitnessCase> {};

TEST_P(FastDrawWitnesses, EveryPixelOfTheSetIsReachedByACellAndNoneBesideIt) {
    const WitnessCase &c = GetParam();
    std::mt19937_64 random(uint64_t(c.size.width) * 7919u + uint64_t(c.size.height));
    const std::vector<std::pair<double, double>> coarse = Samples(16), fine = Samples(64);
    for (const double radius : c.radii) {
        SCOPED_TRACE(testing::Message() << Name(c) << ", radius " << std::setprecision(17) << radius
                                        << ", resolution " << kMostResolution);
        EggSettingsRecord settings;
        settings.resolution = kMostResolution;
        settings.radius = radius;
        HitRecorder fast(c.size);
        DrawEgg(fast, settings, {.walk = GridWalk::kFast});
        const Chosen chosen = ChoosePixels(fast.hit(), 4000, 400, 200, random);
        WitnessSearch search(kMostResolution, radius);
        size_t unproven = 0;
        for (const auto &[x, y] : chosen.in) {
            const std::optional<Cell> cell = search.Find(x, y, fine);
            if (!cell && search.ByTheEyesPlane(x, y, fast.hit().rect()))
                continue;
            if (!cell) {
                if (++unproven <= 8)
                    ADD_FAILURE() << "(" << x << ", " << y
                                  << ") is in the fast draw's set, but no cell near the points "
                                     "that project into it lands there";
                continue;
            }
            // The formulas as written put the cell on the pixel too.
            ProjectGridCell(GridCellAngle(cell->i, double(kMostResolution)),
                            GridCellAngle(cell->j, double(kMostResolution)), radius);
            EXPECT_TRUE(currentPoint.x == x && currentPoint.y == y)
                << "the kernels put cell " << cell->i << ", " << cell->j << " on (" << x << ", "
                << y << "), the formulas on (" << currentPoint.x << ", " << currentPoint.y << ")";
        }
        EXPECT_EQ(unproven, 0u) << "of " << chosen.in.size() << " pixels of the set";
        for (const auto &[x, y] : chosen.out) {
            const std::optional<Cell> cell = search.Find(x, y, coarse);
            EXPECT_FALSE(cell.has_value())
                << "(" << x << ", " << y << ") is missing from the fast draw's set, but cell "
                << cell->i << ", " << cell->j << " lands there";
        }
    }
}

// Radii drawn across [-400, 400], across [-140, 140] where the rim lies in the window, and just
// past the eye, and some chosen ones, in windows from one pixel to the widest.
std::vector<double> Radii(uint64_t seed, double rimmed, std::vector<double> more) {
    std::vector<double> radii = Drawn(seed, 3, -400.0, 400.0);
    const std::vector<double> rims = Drawn(seed + 100, 2, -rimmed, rimmed);
    radii.insert(radii.end(), rims.begin(), rims.end());
    // Just past the eye: one across (150, 151], one 10^-k past 150 for k drawn from [1, 7].
    radii.push_back(151.0 - Drawn(seed + 200, 1, 0.0, 1.0)[0]);
    radii.push_back(150.0 + std::pow(10.0, -Drawn(seed + 300, 1, 1.0, 7.0)[0]));
    radii.insert(radii.end(), more.begin(), more.end());
    return radii;
}

INSTANTIATE_TEST_SUITE_P(
    Windows, FastDrawWitnesses,
    testing::Values(WitnessCase{{1, 1}, Radii(1, 140.0, {23.0, 150.5, 150.0000001, 150.0001})},
                    WitnessCase{{7, 3}, Radii(2, 140.0, {150.3})},
                    WitnessCase{{400, 400}, Radii(3, 140.0, {23.0, 150.005})},
                    WitnessCase{{520, 460}, Radii(4, 140.0, {151.0})},
                    WitnessCase{{1000, 800}, Radii(5, 140.0, {150.01, 150.05})},
                    WitnessCase{{1280, 729}, Radii(6, 100.0, {150.001, 150.1})},
                    WitnessCase{{1920, 1080}, Radii(7, 80.0, {-150.2})}),
    [](const testing::TestParamInfo<WitnessCase> &info) { return "w" + Name(info.param); });

}  // namespace
