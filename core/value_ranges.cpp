#include "core/value_ranges.h"

#include <algorithm>
#include <cmath>

namespace enclosure {

Range Times(double k, const Range &r) {
    const double a = k * r.lo, b = k * r.hi;
    return {std::min(a, b), std::max(a, b)};
}

Range Times(const Range &p, const Range &q) {
    const double a = p.lo * q.lo, b = p.lo * q.hi, c = p.hi * q.lo, d = p.hi * q.hi;
    return {std::min({a, b, c, d}), std::max({a, b, c, d})};
}

Range Over(const Range &p, const Range &q) {
    const double a = p.lo / q.lo, b = p.lo / q.hi, c = p.hi / q.lo, d = p.hi / q.hi;
    return {std::min({a, b, c, d}), std::max({a, b, c, d})};
}

namespace {

Span Clip(int32_t lo, int32_t hi, int32_t low, int32_t high) {
    return {std::max(lo, low), std::min(hi, high), false};
}

}  // namespace

Span PixelSpan(const Range &v, int32_t low, int32_t high) {
    if (std::isnan(v.lo) || std::isnan(v.hi))
        return {low, high};
    // Between -2^31 - 1 and 2^31 the truncation neither wraps nor fails, and it is monotone.
    if (v.lo > -0x1p31 - 1.0 && v.hi < 0x1p31) {
        const int32_t first = int32_t(v.lo), last = int32_t(v.hi);
        Span span = Clip(first, last, low, high);
        span.single = first == last && !span.empty();
        return span;
    }
    // Further out it keeps the low 32 bits of the truncation to 64 bits, and it gives 0 beyond
    // 64 bits.
    Span out;
    const bool zero = !(v.lo >= -0x1p63) || !(v.hi < 0x1p63);
    const double a = std::max(v.lo, -0x1p63), b = std::min(v.hi, 0x1.fffffffffffffp62);
    if (a <= b) {
        const int64_t ta = int64_t(a), tb = int64_t(b);
        const uint64_t length = uint64_t(tb) - uint64_t(ta);
        if (length >= (uint64_t(1) << 31)) {
            out = {low, high};
        } else {
            // The pixels form an arc of the circle of 2^32 values shorter than half of it,
            // which meets the window's arc, far shorter, in one piece at most.
            const uint32_t start = uint32_t(uint64_t(ta));
            const uint32_t past = uint32_t(low) - start;  // how far low lies past the start
            const int64_t width = int64_t(high) - low;
            if (past <= length) {
                out = {low,
                       int32_t(std::min<int64_t>(high, int64_t(low) + int64_t(length - past)))};
            } else if (const uint32_t ahead = start - uint32_t(low); ahead <= width) {
                const int64_t first = int64_t(low) + ahead;
                out = {int32_t(first), int32_t(std::min<int64_t>(high, first + int64_t(length)))};
            }
        }
    }
    if (zero && low <= 0 && 0 <= high)
        out = out.empty() ? Span{0, 0} : Span{std::min(out.lo, 0), std::max(out.hi, 0)};
    return out;
}

bool WrappedCopiesMissed(const Range &a, const Range &na, int32_t aLow, int32_t aHigh,
                         const Range &b, const Range &nb, int32_t bLow, int32_t bHigh,
                         const Range &d) {
    // The relative bound on f holds where na / d is a normal double: its magnitude is at
    // least min |na| / max |d|, and 2^-1000 leaves room for the roundings of this test.
    // Where nb / d is subnormal instead, it is off by at most 2^-1075 and b by at most
    // 1200 (1 + 2^-52) 2^-1075 < 2^-1063 more, which the absolute slack below covers.
    const double leastNa = std::min(std::fabs(na.lo), std::fabs(na.hi));
    const double mostD = std::max(std::fabs(d.lo), std::fabs(d.hi));
    if (!(leastNa >= mostD * 0x1p-1000))
        return false;
    const Range ratio = Over(nb, na);
    constexpr double k2To32 = 0x1p32;
    const int64_t first = int64_t(std::floor((a.lo - aHigh - 1.0) * 0x1p-32)) - 1;
    const int64_t last = int64_t(std::ceil((a.hi - aLow + 1.0) * 0x1p-32)) + 1;
    for (int64_t k = first; k <= last; ++k) {
        // The copy's ends, k 2^32 + aLow - 1 and k 2^32 + aHigh + 1, are exact integers
        // below 2^63; turned into doubles they stay exact below 2^53 and move by at most 2^-53
        // of themselves above, which a relative 2^-50 undoes.
        const double lowEnd = double(k * int64_t(k2To32) + aLow - 1);
        const double highEnd = double(k * int64_t(k2To32) + aHigh + 1);
        const double lo = std::max(a.lo, lowEnd - std::fabs(lowEnd) * 0x1p-50);
        const double hi = std::min(a.hi, highEnd + std::fabs(highEnd) * 0x1p-50);
        if (!(lo <= hi))
            continue;
        // b = a (nb / na) f: the rounded ends of the ratio and of the product each lie
        // within 2^-53 of the real ones, so together with f's 2^-50 a relative 2^-48 holds
        // the product; 2^-46 is generous. 2^-900 covers a subnormal nb / d.
        const Range product = Times({lo, hi}, ratio);
        const double slack =
            std::max(std::fabs(product.lo), std::fabs(product.hi)) * 0x1p-46 + 0x1p-900;
        const Range reach{std::max(b.lo, product.lo - slack), std::min(b.hi, product.hi + slack)};
        if (!(reach.lo <= reach.hi))
            continue;
        if (!PixelSpan(reach, bLow, bHigh).empty())
            return false;
    }
    return true;
}

}  // namespace enclosure
