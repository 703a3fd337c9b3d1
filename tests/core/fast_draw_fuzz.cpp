// Fuzzes the fast draw against cell-by-cell walks of the formulas: random radii (any double,
// NaN and infinities among them), resolutions and windows. Small grids are walked whole and
// must give exactly the fast draw's set; on huge ones a random patch of cells is walked, and
// every pixel it reaches must be in the set.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "core/cell_formulas.h"
#include "core/hit_pixels.h"
#include "core/vector_isa.h"

// The baseline kernels only: this compiler cannot ask the CPU by the names the engine uses.
std::span<const VectorIsa> AllVectorIsas() {
    static constexpr VectorIsa kBaselineOnly[] = {VectorIsa::kBaseline};
    return kBaselineOnly;
}
const char *VectorIsaName(VectorIsa) {
    return "baseline";
}
bool VectorIsaSupported(VectorIsa isa) {
    return isa == VectorIsa::kBaseline;
}
VectorIsa ActiveVectorIsa() {
    return VectorIsa::kBaseline;
}
void OverrideVectorIsa(std::optional<VectorIsa>) {}

namespace {

// Takes bytes from the front of the input, zeros once it is used up.
class Bytes {
public:
    Bytes(const uint8_t *data, size_t size) : data_(data), size_(size) {}

    template <typename T>
    T Take() {
        T value{};
        uint8_t raw[sizeof(T)] = {};
        for (size_t k = 0; k < sizeof(T) && at_ < size_; ++k)
            raw[k] = data_[at_++];
        std::memcpy(&value, raw, sizeof(T));
        return value;
    }

private:
    const uint8_t *data_;
    size_t size_;
    size_t at_ = 0;
};

// Radii near the ones where the enclosures are tight or the picture changes its nature, moved
// by a few ulps, or any double at all.
double Radius(Bytes &bytes) {
    constexpr double kNear[] = {0.0,   1.0,   23.0,  42.0,  50.0,  90.0,
                                120.0, 149.0, 150.0, 151.0, 200.0, 1e300};
    const uint8_t kind = bytes.Take<uint8_t>();
    if (kind % 4 == 0)
        return bytes.Take<double>();
    double r = kNear[(kind / 4) % (sizeof kNear / sizeof kNear[0])];
    for (int steps = bytes.Take<int8_t>() % 16; steps != 0; steps += steps > 0 ? -1 : 1)
        r = std::nextafter(r, steps > 0 ? INFINITY : -INFINITY);
    return (kind & 0x80) != 0 ? -r : r;
}

void Walk(int32_t n, double radius, const LogicalRect &rect, int64_t i0, int64_t i1, int64_t j0,
          int64_t j1, PixelSet &hit) {
    const double dn = static_cast<double>(n);
    for (int64_t i = i0; i <= i1; ++i) {
        const double phi = GridCellAngle(i, dn);
        for (int64_t j = j0; j <= j1; ++j) {
            ProjectGridCell(phi, GridCellAngle(j, dn), radius);
            if (rect.Contains(currentPoint.x, currentPoint.y))
                hit.Insert(currentPoint.x, currentPoint.y);
        }
    }
}

[[noreturn]] void Fail(const char *what, int32_t n, double radius, const LogicalRect &rect,
                       int32_t x, int32_t y) {
    std::fprintf(stderr,
                 "%s: resolution %d, radius %.17g, window %d..%d x %d..%d, pixel (%d, %d)\n", what,
                 n, radius, rect.left, rect.right, rect.top, rect.bottom, x, y);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Bytes bytes(data, size);
    const bool huge = (bytes.Take<uint8_t>() & 1) != 0;
    const double radius = Radius(bytes);
    const int32_t width = bytes.Take<uint16_t>() % 513, height = bytes.Take<uint16_t>() % 513;
    const LogicalRect rect{-(width / 2), -(height / 2), -(width / 2) + width - 1,
                           -(height / 2) + height - 1};
    const uint32_t raw = bytes.Take<uint32_t>();
    HitSearchLimits limits;
    if (!huge) {
        const int32_t n = int32_t(raw % 301);
        const std::optional<PixelSet> fast = FindHitPixels(n, radius, rect, limits);
        if (!fast)
            Fail("no answer without a budget", n, radius, rect, 0, 0);
        PixelSet walked(rect);
        if (n > 0)
            Walk(n, radius, rect, 0, n - 1, 0, n - 1, walked);
        walked.ForEach([&](int32_t x, int32_t y) {
            if (!fast->Contains(x, y))
                Fail("missed", n, radius, rect, x, y);
        });
        fast->ForEach([&](int32_t x, int32_t y) {
            if (!walked.Contains(x, y))
                Fail("hit by no cell", n, radius, rect, x, y);
        });
        return 0;
    }
    const int32_t n = int32_t(1 + raw % 2147483647u);
    limits.budget = 20000000;  // the ties can take far longer; those are left to the tests
    const std::optional<PixelSet> fast = FindHitPixels(n, radius, rect, limits);
    if (!fast)
        return 0;
    const int64_t i = int64_t(bytes.Take<uint32_t>() % uint32_t(n));
    const int64_t j = int64_t(bytes.Take<uint32_t>() % uint32_t(n));
    PixelSet patch(rect);
    Walk(n, radius, rect, i, std::min<int64_t>(n - 1, i + 63), j, std::min<int64_t>(n - 1, j + 63),
         patch);
    patch.ForEach([&](int32_t x, int32_t y) {
        if (!fast->Contains(x, y))
            Fail("missed", n, radius, rect, x, y);
    });
    return 0;
}
