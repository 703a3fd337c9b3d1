// The sines and cosines of the grid's angles, from the one place that calls the library for
// them: the full walk and the fast draw must see the very same values for every cell.
#pragma once

#include <cstdint>
#include <vector>

namespace grid {

// The angle (k / n) * GRID_HALF_TURN of row or column k, and its sine and cosine from the
// library. Not inline, so that no caller's optimiser computes them another way.
double GridAngle(int32_t k, double n);
void GridSinCos(int32_t k, double n, double &sine, double &cosine);

// The terms of columns first to first + count - 1 (R sin(theta) into rSin, R cos(theta) into
// rCos) and the cosine and sine of a row, exactly as every grid cell uses them.
void ColumnTerms(int32_t first, int32_t count, double n, double radius, double *rSin, double *rCos);

// The sines and cosines shared by rows (phi) and columns (theta), and the column terms: tables
// over the whole grid when it is small enough, otherwise worked out for each chunk, so that
// memory stays bounded whatever the resolution.
class GridAngles {
public:
    GridAngles(int32_t n, double radius);

    void Row(int32_t i, double &cosPhi, double &sinPhi) const;

    // The terms of columns first to first + count - 1: in the tables, or worked out into
    // terms, which holds rSin and then rCos.
    void Columns(int32_t first, int32_t count, std::vector<double> &terms, const double *&rSin,
                 const double *&rCos) const;

private:
    static constexpr int32_t kMostTabled = 1 << 21;  // tables of 64 MB

    double radius_;
    double dn_;
    std::vector<double> sinAngle_, cosAngle_, rSin_, rCos_;
};

}  // namespace grid
