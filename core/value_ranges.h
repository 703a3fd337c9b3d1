// Ranges of doubles and the pixels the grid's truncation gives their values: the interval
// arithmetic the fast draw encloses blocks of cells with, and its test for blocks whose
// quotients wrap around 2^32.
#pragma once

#include <cstdint>

namespace enclosure {

struct Range {
    double lo, hi;
};

struct Span {
    int32_t lo = 0, hi = -1;
    bool single = false;  // every value gives the one pixel lo, none outside the window
    bool empty() const { return hi < lo; }
};

// Rounding to nearest is monotone, so the rounded product or quotient of any two values of two
// ranges lies between the rounded products or quotients of their ends.
Range Times(double k, const Range &r);
Range Times(const Range &p, const Range &q);
// q must not contain 0.
Range Over(const Range &p, const Range &q);

// The pixels from low to high that TruncateToInt gives some value of v.
Span PixelSpan(const Range &v, int32_t low, int32_t high);

// Cells whose d = z - 150 has one sign share the factor t = 1200 / d in both coordinates,
// however far their quotients wrap around 2^32: for each cell, with its own computed numerators
// na and nb (-x and y, in either order) and d, a = fl(fl(na / d) 1200) = na t (1 + e1)(1 + e2)
// and b = fl(fl(nb / d) 1200) = nb t (1 + e3)(1 + e4), each |ek| <= 2^-53 while the quotients
// and products are normal doubles, so b = a (nb / na) f with
// |f - 1| <= (1 + 2^-53)^2 / (1 - 2^-53)^2 - 1 < 2^-50.
// A cell lands on the window only when a lies in a copy of its rows (or columns) aLow..aHigh,
// (aLow + k 2^32 - 1, aHigh + k 2^32 + 1) for the wrap count k of its truncation, and b in a
// copy of bLow..bHigh. So for each k the cells' a reach, the b of those landing on that copy
// lie in the copy times the ratios nb / na; where none of these meets a copy of bLow..bHigh, no
// cell lands in the window.
//
// Says whether that is so for every cell whose values lie in a and b, its numerators in na and
// nb and its d in d (of one sign): a and b lie within +-2^62 (where the truncation neither
// leaves 64 bits nor gives 0), na excludes 0, and a reaches at most a few dozen copies.
bool WrappedCopiesMissed(const Range &a, const Range &na, int32_t aLow, int32_t aHigh,
                         const Range &b, const Range &nb, int32_t bLow, int32_t bHigh,
                         const Range &d);

}  // namespace enclosure
