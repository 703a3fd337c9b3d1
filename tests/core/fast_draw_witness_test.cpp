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
#include <random>
#include <string>
#include <vector>

#include "core/cell_formulas.h"
#include "core/grid_angles.h"
#include "core/grid_kernels.h"
#include "core/renderer.h"
#include "tests/core/hit_recorder.h"

namespace {

constexpr int32_t kMostResolution = 2147483647;

struct Cell {
    int64_t i, j;  // row (phi) and column (theta)
};

// The value v of a coordinate, before its truncation, at the share t in (0, 1) across the
// values that truncate to pixel p: [p, p + 1) above 0, (p - 1, p] below, and (-1, 1) at 0.
double ValueIn(int32_t p, double t) {
    if (p > 0)
        return p + t;
    if (p < 0)
        return p - t;
    return 2.0 * t - 1.0;
}

// Shares across a pixel to invert the projection at, each way: the middle and both edges
// first, then ever finer even spreads, so that the sliver of a pixel that a rim grazes is found
// too. Most pixels have their witness at the first.
std::vector<std::pair<double, double>> Samples(int finest) {
    std::vector<std::pair<double, double>> samples;
    const double first[] = {0.5, 1e-5, 1.0 - 1e-5};
    for (double ty : first) {
        for (double tx : first)
            samples.push_back({tx, ty});
    }
    for (int m = 4; m <= finest; m *= 4) {
        for (int ky = 0; ky < m; ++ky) {
            for (int kx = 0; kx < m; ++kx)
                samples.push_back({(kx + 0.5) / m, (ky + 0.5) / m});
        }
    }
    return samples;
}

// Finds cells of an n x n grid of a sphere that land on given pixels.
class WitnessSearch {
public:
    WitnessSearch(int32_t n, double radius)
        : n_(n), dn_(static_cast<double>(n)), radius_(radius), kernels_(grid::ActiveKernels()) {}

    // A cell that lands on (x, y), looked for around the points of the sphere that project to
    // the given shares across the pixel.
    std::optional<Cell> Find(int32_t x, int32_t y,
                             const std::vector<std::pair<double, double>> &samples) {
        for (const auto &[tx, ty] : samples) {
            const double u = ValueIn(x, tx), v = ValueIn(y, ty);
            // The cell's point is (-u d, v d, 150 + d) / 1200 * (1200, 1200, 1200 / d) for the
            // d = z - 150 that puts it on the sphere: d^2 (1 + (u^2 + v^2) / 1200^2) + 300 d
            // + 150^2 - R^2 = 0.
            const double a = 1.0 + (u * u + v * v) / (PROJECTION_SCALE * PROJECTION_SCALE);
            const double b = 2.0 * EYE_DISTANCE;
            const double c = EYE_DISTANCE * EYE_DISTANCE - radius_ * radius_;
            const double discriminant = b * b - 4.0 * a * c;
            if (!(discriminant >= 0.0))
                continue;
            const double q = -0.5 * (b + std::sqrt(discriminant));
            for (const double d : {q / a, q != 0.0 ? c / q : 0.0}) {
                const double px = -u * d / PROJECTION_SCALE, py = v * d / PROJECTION_SCALE;
                const double pz = EYE_DISTANCE + d;
                if (std::optional<Cell> cell = Near(px, py, pz, x, y))
                    return cell;
            }
        }
        return std::nullopt;
    }

    // Whether a cell by the eye's plane lands on (x, y): there d = z - 150 comes near 0, and
    // the quotients take huge values that wrap or give 0, which no inversion reaches. For a
    // radius just past 150 the plane meets the sphere in a small ring around the top, whose
    // cells are projected where it is tangent to the rows or the columns (found once).
    bool ByTheEyesPlane(int32_t x, int32_t y) {
        if (!(radius_ > EYE_DISTANCE))
            return false;
        if (!ring_) {
            ring_.emplace();
            const double tangent = std::asin(EYE_DISTANCE / radius_), middle = std::acos(0.0);
            const auto index = [this](double angle) {
                return std::llround(angle / GRID_HALF_TURN * dn_);
            };
            for (const double across : {tangent, 2.0 * middle - tangent}) {
                Patch(index(across), kAcross, index(middle), kAlong);
                Patch(index(middle), kAlong, index(across), kAcross);
            }
            std::sort(ring_->begin(), ring_->end());
            ring_->erase(std::unique(ring_->begin(), ring_->end()), ring_->end());
        }
        return std::binary_search(ring_->begin(), ring_->end(), std::pair{x, y});
    }

private:
    // Every pixel the cells of rows i +- rows and columns j +- columns land on, into ring_.
    void Patch(int64_t i, int64_t rows, int64_t j, int64_t columns) {
        const int64_t j0 = std::max<int64_t>(0, j - columns),
                      j1 = std::min<int64_t>(n_ - 1, j + columns);
        const int32_t count = int32_t(j1 - j0 + 1);
        std::vector<double> rSin(static_cast<size_t>(count)), rCos(rSin.size());
        std::vector<int32_t> px(rSin.size() + kPadding), py(px.size());
        grid::ColumnTerms(int32_t(j0), count, dn_, radius_, rSin.data(), rCos.data());
        for (int64_t row = std::max<int64_t>(0, i - rows);
             row <= std::min<int64_t>(n_ - 1, i + rows); ++row) {
            double sinPhi, cosPhi;
            grid::GridSinCos(int32_t(row), dn_, sinPhi, cosPhi);
            if (!kernels_.projectRow(rSin.data(), rCos.data(), count, cosPhi, sinPhi, px.data(),
                                     py.data()))
                kernels_.projectRowAnyValue(rSin.data(), rCos.data(), count, cosPhi, sinPhi,
                                            px.data(), py.data());
            for (int32_t k = 0; k < count; ++k)
                ring_->push_back({px[size_t(k)], py[size_t(k)]});
        }
    }

    // The cells around the grid's nearest to the point (x, y, z) of the sphere, projected with
    // the kernels the full walk uses: one that lands on the pixel (tx, ty).
    std::optional<Cell> Near(double x, double y, double z, int32_t tx, int32_t ty) {
        // y = R cos(theta); x = s cos(phi) and z = s sin(phi) with s = R sin(theta).
        const double theta = std::acos(std::clamp(y / radius_, -1.0, 1.0));
        const double s = radius_ * std::sin(theta);
        if (s == 0.0)
            return std::nullopt;
        const double phi = std::atan2(z / s, x / s);
        const int64_t i = std::llround(phi / GRID_HALF_TURN * dn_);
        const int64_t j = std::llround(theta / GRID_HALF_TURN * dn_);
        const int64_t i0 = std::max<int64_t>(0, i - kReach),
                      i1 = std::min<int64_t>(n_ - 1, i + kReach);
        const int64_t j0 = std::max<int64_t>(0, j - kReach),
                      j1 = std::min<int64_t>(n_ - 1, j + kReach);
        if (i0 > i1 || j0 > j1)
            return std::nullopt;
        const int32_t columns = int32_t(j1 - j0 + 1);
        double rSin[2 * kReach + 1], rCos[2 * kReach + 1];
        int32_t px[2 * kReach + 1 + kPadding], py[2 * kReach + 1 + kPadding];
        grid::ColumnTerms(int32_t(j0), columns, dn_, radius_, rSin, rCos);
        for (int64_t row = i0; row <= i1; ++row) {
            double sinPhi, cosPhi;
            grid::GridSinCos(int32_t(row), dn_, sinPhi, cosPhi);
            if (!kernels_.projectRow(rSin, rCos, columns, cosPhi, sinPhi, px, py))
                kernels_.projectRowAnyValue(rSin, rCos, columns, cosPhi, sinPhi, px, py);
            for (int32_t k = 0; k < columns; ++k) {
                if (px[k] == tx && py[k] == ty)
                    return Cell{row, j0 + k};
            }
        }
        return std::nullopt;
    }

    static constexpr int64_t kReach = 2;  // cells each way of the nearest
    // The ring's patches: across it, where d moves fast, and along it, where it moves slowly.
    static constexpr int64_t kAcross = 128, kAlong = 2048;
    static constexpr int32_t kPadding = 16;  // the wide kernels may write a vector past the end

    int32_t n_;
    double dn_;
    double radius_;
    const grid::RowKernels &kernels_;
    std::optional<std::vector<std::pair<int32_t, int32_t>>> ring_;
};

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

// Radii drawn evenly from [lo, hi], the same every run.
std::vector<double> Drawn(uint64_t seed, int count, double lo, double hi) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> radius(lo, hi);
    std::vector<double> radii;
    for (int k = 0; k < count; ++k)
        radii.push_back(radius(random));
    return radii;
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
        DrawEgg(fast, settings, 0, GridWalk::kFast);
        const Chosen chosen = ChoosePixels(fast.hit(), 4000, 400, 200, random);
        WitnessSearch search(kMostResolution, radius);
        size_t unproven = 0;
        for (const auto &[x, y] : chosen.in) {
            const std::optional<Cell> cell = search.Find(x, y, fine);
            if (!cell && search.ByTheEyesPlane(x, y))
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

// Radii drawn across [-400, 400], and across [-140, 140] where the rim lies in the window, and
// radii just past the eye, in windows from one pixel to the widest.
std::vector<double> Radii(uint64_t seed, double rimmed, std::vector<double> more) {
    std::vector<double> radii = Drawn(seed, 3, -400.0, 400.0);
    const std::vector<double> rims = Drawn(seed + 100, 2, -rimmed, rimmed);
    radii.insert(radii.end(), rims.begin(), rims.end());
    radii.insert(radii.end(), more.begin(), more.end());
    return radii;
}

INSTANTIATE_TEST_SUITE_P(
    Windows, FastDrawWitnesses,
    testing::Values(WitnessCase{{1, 1}, Radii(1, 140.0, {23.0, 150.5, 150.0000001})},
                    WitnessCase{{7, 3}, Radii(2, 140.0, {150.3})},
                    WitnessCase{{400, 400}, Radii(3, 140.0, {23.0, 150.005})},
                    WitnessCase{{520, 460}, Radii(4, 140.0, {151.0})},
                    WitnessCase{{1000, 800}, Radii(5, 140.0, {150.01, 150.05})},
                    WitnessCase{{1280, 729}, Radii(6, 100.0, {150.001, 150.1})},
                    WitnessCase{{1920, 1080}, Radii(7, 80.0, {-150.2})}),
    [](const testing::TestParamInfo<WitnessCase> &info) { return "w" + Name(info.param); });

}  // namespace
