/*
 * Works out sines and cosines of the grid's angles, plain for rows and scaled by the radius for
 * columns. The constructor tables them for grids up to kMostTabled; beyond that the tables stay
 * empty, and Row and Columns take an empty rSin_ as the sign to compute on demand. Both ways go
 * through GridSinCos and the same multiplication, so a cell's terms don't depend on which was
 * used.
 */
#include "core/grid_angles.h"

#include <cmath>

#include "core/cell_formulas.h"

namespace grid {

double GridAngle(int32_t k, double n) {
    return GridCellAngle(k, n);
}

void GridSinCos(int32_t k, double n, double &sine, double &cosine) {
    const double angle = GridAngle(k, n);
    sine = std::sin(angle);
    cosine = std::cos(angle);
}

void ColumnTerms(int32_t first, int32_t count, double n, double radius, double *rSin,
                 double *rCos) {
    for (int32_t k = 0; k < count; ++k) {
        double sine, cosine;
        GridSinCos(first + k, n, sine, cosine);
        rSin[k] = radius * sine;
        rCos[k] = radius * cosine;
    }
}

GridAngles::GridAngles(int32_t n, double radius) : radius_(radius), dn_(static_cast<double>(n)) {
    if (n > kMostTabled)
        return;
    sinAngle_.resize(size_t(n));
    cosAngle_.resize(size_t(n));
    rSin_.resize(size_t(n));
    rCos_.resize(size_t(n));
    for (int32_t k = 0; k < n; ++k) {
        GridSinCos(k, dn_, sinAngle_[size_t(k)], cosAngle_[size_t(k)]);
        rSin_[size_t(k)] = radius * sinAngle_[size_t(k)];
        rCos_[size_t(k)] = radius * cosAngle_[size_t(k)];
    }
}

void GridAngles::Row(int32_t i, double &cosPhi, double &sinPhi) const {
    if (!rSin_.empty()) {
        cosPhi = cosAngle_[size_t(i)];
        sinPhi = sinAngle_[size_t(i)];
        return;
    }
    // GridSinCos gives the sine first, so the outputs swap places here.
    GridSinCos(i, dn_, sinPhi, cosPhi);
}

void GridAngles::Columns(int32_t first, int32_t count, std::vector<double> &terms,
                         const double *&rSin, const double *&rCos) const {
    if (!rSin_.empty()) {
        rSin = rSin_.data() + first;
        rCos = rCos_.data() + first;
        return;
    }
    // With count 3, rSin fills terms[0] to [2] and rCos [3] to [5]. The pointers handed back last
    // only until terms is next resized or refilled.
    terms.resize(2 * size_t(count));
    ColumnTerms(first, count, dn_, radius_, terms.data(), terms.data() + count);
    rSin = terms.data();
    rCos = terms.data() + count;
}

}  // namespace grid
