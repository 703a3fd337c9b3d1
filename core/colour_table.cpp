#include "core/colour_table.h"

#include <algorithm>
#include <cmath>

#include "core/cell_formulas.h"

namespace {

constexpr int32_t kMostTableHalf = 4095;  // a table of at most 8 MB
constexpr int32_t kMostSineHalf = 1 << 16;

}  // namespace

// The sphere's silhouette seen from the eye has the radius 1200 R / sqrt(150^2 - R^2) on the
// screen, and every visible point projects inside it; the margin covers the rounding of the
// steps.
std::optional<int32_t> ProjectionBound(double radius) {
    const double r = std::fabs(radius);
    if (!(r < 149.0)) {
        return std::nullopt;
    }
    return int32_t(PROJECTION_SCALE * r / std::sqrt(EYE_DISTANCE * EYE_DISTANCE - r * r)) + 4;
}

ColourTable::ColourTable(const EggSettingsRecord &settings, int32_t n,
                         const grid::RowKernels &kernels)
    : kernels_(kernels),
      alpha_(settings.alpha),
      multiple_(settings.modulus),
      sine_(settings.equation == EQUATION_SINE) {
    const std::optional<int32_t> bound = ProjectionBound(settings.radius);
    if (sine_) {
        sineHalf_ = std::min(bound.value_or(kMostSineHalf), kMostSineHalf);
        sines_.resize(size_t(2 * sineHalf_ + 1));
        for (int32_t k = -sineHalf_; k <= sineHalf_; ++k) {
            sines_[size_t(k + sineHalf_)] = std::sin(static_cast<double>(k));
        }
    }
    if (!bound || *bound > kMostTableHalf)
        return;
    const int64_t side = 2 * int64_t(*bound) + 1;
    if (side * side > int64_t(n) * n)
        return;
    red_.half = *bound;
    red_.side = int32_t(side);
    red_.stride = (red_.side + 31) / 32 * 32;
    words_.resize(size_t(red_.stride / 32) * size_t(side));
    red_.words = words_.data();
}

// A row starts a word, so no two rows share one. The square lies inside the table of sines.
void ColourTable::FillRow(int32_t row, std::vector<uint8_t> &red) {
    const int32_t side = red_.side, half = red_.half;
    red.assign(size_t(red_.stride), 0);
    const int32_t py = row - half;
    const bool filled = sine_
                            ? kernels_.sineRedRow(sines_.data() + (sineHalf_ - half),
                                                  sines_[size_t(py + sineHalf_)], side, alpha_,
                                                  multiple_, red.data())
                            : kernels_.squaresRedRow(py, half, side, alpha_, multiple_, red.data());
    if (!filled) {
        for (int32_t column = 0; column < side; ++column)
            red[size_t(column)] = IsRed(column - half, py);
    }
    grid::PackBits(red.data(), red_.stride, words_.data() + size_t(row) * size_t(red_.stride / 32));
}

bool ColourTable::IsRed(int32_t px, int32_t py) const {
    const double v = sine_ ? Sine(py) + Sine(px) : EquationValue(px, py, EQUATION_SQUARES);
    return multiple_(TruncateToInt(v * alpha_));
}

double ColourTable::Sine(int32_t k) const {
    if (k >= -sineHalf_ && k <= sineHalf_) {
        return sines_[size_t(k + sineHalf_)];
    }
    return std::sin(static_cast<double>(k));
}
