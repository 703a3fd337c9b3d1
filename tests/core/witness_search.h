// Finds cells of a grid that land on given pixels, for checks that every pixel the fast draw
// claims is really reached: the points of the sphere that project into a pixel are found by
// inverting the projection, and the cells nearest them are projected with the engine's kernels.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/cell_formulas.h"
#include "core/grid_angles.h"
#include "core/grid_kernels.h"
#include "core/fast_draw.h"

namespace witness {

struct Cell {
    int64_t i, j;  // row (phi) and column (theta)
};

// The value v of a coordinate, before its truncation, at the share t in (0, 1) across the
// values that truncate to pixel p: [p, p + 1) above 0, (p - 1, p] below, and (-1, 1) at 0.
inline double ValueIn(int32_t p, double t) {
    if (p > 0)
        return p + t;
    if (p < 0)
        return p - t;
    return 2.0 * t - 1.0;
}

// Shares across a pixel to invert the projection at, each way: the middle and both edges
// first, then ever finer even spreads, so that the sliver of a pixel that a rim grazes is found
// too. Most pixels have their witness at the first.
inline std::vector<std::pair<double, double>> Samples(int finest) {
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
    // the quotients take huge values that wrap or give 0 (d = 0 exactly gives infinities),
    // which no inversion reaches. For a radius past 150 the plane meets the sphere in a ring
    // around the top. Its cells are projected where it crosses rows and columns (a wide ring's
    // at every few) and where it is tangent to them; the pixels in rect are found once.
    bool ByTheEyesPlane(int32_t x, int32_t y, const LogicalRect &rect) {
        if (!(radius_ > EYE_DISTANCE))
            return false;
        if (!ring_) {
            ring_.emplace();
            rect_ = rect;
            const double tangent = std::asin(EYE_DISTANCE / radius_), middle = std::acos(0.0);
            const auto index = [this](double angle) {
                return std::llround(std::clamp(angle / GRID_HALF_TURN, 0.0, 1.0) * dn_);
            };
            for (const double across : {tangent, 2.0 * middle - tangent}) {
                Patch(index(across), kAcross, index(middle), kAlong);
                Patch(index(middle), kAlong, index(across), kAcross);
            }
            // The ring spans the same rows and columns, symmetric about the quarter turn.
            const int64_t first = std::max<int64_t>(0, index(tangent) - 2);
            const int64_t last = std::min<int64_t>(n_ - 1, index(2.0 * middle - tangent) + 2);
            // A wider ring is crossed at every stride-th row and column: d = 0 exactly, which
            // sends a cell to (0, 0), comes at about one crossing in 3 * 10^4 there.
            const int64_t stride = (last - first) / kMostRingSpan + 1;
            for (int64_t k = first; k <= last; k += stride) {
                double sine, cosine;
                grid::GridSinCos(int32_t(k), dn_, sine, cosine);
                // Where z = R sin(theta) sin(phi) = 150 along row or column k.
                const double other = EYE_DISTANCE / (radius_ * sine);
                if (!(other <= 1.0))
                    continue;
                const double at = std::asin(other);
                for (const double crossing : {at, 2.0 * middle - at}) {
                    Patch(k, 0, index(crossing), kAcrossRing);
                    Patch(index(crossing), kAcrossRing, k, 0);
                }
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
            for (int32_t k = 0; k < count; ++k) {
                if (rect_.Contains(px[size_t(k)], py[size_t(k)]))
                    ring_->push_back({px[size_t(k)], py[size_t(k)]});
            }
        }
    }

    // The cells around the grid's nearest to the point (x, y, z) of the sphere, projected with
    // the kernels the full walk uses: one that lands on the pixel (tx, ty).
    std::optional<Cell> Near(double x, double y, double z, int32_t tx, int32_t ty) {
        // y = R cos(theta); x = s cos(phi) and z = s sin(phi) with s = R sin(theta).
        const double theta = std::acos(std::clamp(y / radius_, -1.0, 1.0));
        const double s = radius_ * std::sin(theta);
        // At a pole every row's cell is the same point.
        const double phi = s == 0.0 ? 0.0 : std::atan2(z / s, x / s);
        if (std::isnan(phi) || std::isnan(theta))  // a point at infinity
            return std::nullopt;
        // A point off the grid's half of the sphere has the cells along its edge nearest.
        const auto index = [this](double angle) {
            return std::llround(std::clamp(angle / GRID_HALF_TURN, 0.0, 1.0) * dn_);
        };
        const int64_t i = index(phi), j = index(theta);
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
    // The widest ring crossed at every row and column, and the cells each way of each crossing.
    static constexpr int64_t kMostRingSpan = 1 << 18;
    static constexpr int64_t kAcrossRing = 8;
    static constexpr int32_t kPadding = 16;  // the wide kernels may write a vector past the end

    int32_t n_;
    double dn_;
    double radius_;
    const grid::RowKernels &kernels_;
    std::optional<std::vector<std::pair<int32_t, int32_t>>> ring_;
    LogicalRect rect_;
};

}  // namespace witness
