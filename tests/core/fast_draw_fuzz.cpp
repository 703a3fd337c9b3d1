// Fuzzes the fast draw against walks of the grid: random radii (a good share in [-400, 400]
// and just past the eye, the rest any double, NaN and infinities among them), resolutions,
// windows up to 1920 x 1080, and the instruction sets of this CPU. Grids of up to a few million
// cells are walked whole and must give exactly the fast draw's set; on denser ones a random
// patch of cells is walked, and every pixel it reaches must be in the set, and pixels of the set
// must each have a cell that lands there. A search that runs out of its budget fails loudly,
// with its settings, as any other fault does.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <vector>

#include "core/cell_formulas.h"
#include "core/grid_angles.h"
#include "core/grid_kernels.h"
#include "core/fast_draw.h"
#include "core/vector_isa.h"
#include "tests/core/witness_search.h"

// The engine picks its kernels by the CPU's x86-64 levels, names this compiler cannot ask the
// CPU by; the features the levels need stand in for them, and the fuzzer picks among the sets
// this CPU has.
namespace {

constexpr VectorIsa kAll[] = {VectorIsa::kBaseline, VectorIsa::kAvx2, VectorIsa::kAvx512};
VectorIsa chosenIsa = VectorIsa::kBaseline;

}  // namespace

std::span<const VectorIsa> AllVectorIsas() {
    return kAll;
}
const char *VectorIsaName(VectorIsa isa) {
    return isa == VectorIsa::kAvx512 ? "Avx512" : isa == VectorIsa::kAvx2 ? "Avx2" : "baseline";
}
bool VectorIsaSupported(VectorIsa isa) {
    switch (isa) {
        case VectorIsa::kAvx2:
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
                   __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
        case VectorIsa::kAvx512:
            return VectorIsaSupported(VectorIsa::kAvx2) && __builtin_cpu_supports("avx512f") &&
                   __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq") &&
                   __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512cd");
        case VectorIsa::kBaseline:
            break;
    }
    return true;
}
VectorIsa ActiveVectorIsa() {
    return chosenIsa;
}
void OverrideVectorIsa(std::optional<VectorIsa> isa) {
    chosenIsa = isa.value_or(VectorIsa::kBaseline);
}

namespace {

// Work the fast draw may spend on one input, in its units (about a cell's projection each):
// about 3 s of one core in an optimised build, the most any radius in any window is to take.
constexpr uint64_t kWorkBudget = uint64_t(1) << 29;
// Grids of at most this many cells each way are walked whole.
constexpr int32_t kMostWalked = 2000;

// The settings' bytes, drawn from a generator seeded by the whole input: every input, however
// short, then stands for settings spread as the draws below say, where bytes taken from the
// input itself would stay near zero for the short inputs a fuzzer tries most.
class Bytes {
public:
    Bytes(const uint8_t *data, size_t size) : random_(Seed(data, size)) {}

    template <typename T>
    T Take() {
        uint8_t raw[sizeof(T)];
        for (size_t k = 0; k < sizeof(T); ++k)
            raw[k] = uint8_t(random_());
        T value;
        std::memcpy(&value, raw, sizeof(T));
        return value;
    }

    // A double in [lo, hi] from 32 bits.
    double Between(double lo, double hi) {
        return lo + (hi - lo) * (Take<uint32_t>() / 4294967295.0);
    }

private:
    // FNV-1a over the input.
    static uint64_t Seed(const uint8_t *data, size_t size) {
        uint64_t hash = 0xcbf29ce484222325u;
        for (size_t k = 0; k < size; ++k)
            hash = (hash ^ data[k]) * 0x100000001b3u;
        return hash;
    }

    std::mt19937_64 random_;
};

// Radii across [-400, 400], and just past the eye, where the enclosures meet the eye's plane
// (evenly across (150, 151] and ever closer to 150), and near the radii where the enclosures
// are tight or the picture changes its nature, moved by a few ulps when `moved`, and any double
// at all. On dense grids those radii are taken as they stand: a few ulps from -1, -23 or -50
// (where the rim meets pixel edges) the search still takes up to a minute at resolutions of
// 10^7 to 10^9, past any budget the fuzzer can wait for, so they are fuzzed on small grids.
double Radius(Bytes &bytes, bool moved) {
    constexpr double kNear[] = {0.0,   1.0,   23.0,  42.0,  50.0,  90.0,
                                120.0, 149.0, 150.0, 151.0, 200.0, 1e300};
    const uint8_t kind = bytes.Take<uint8_t>();
    switch (kind % 8) {
        case 0:
            return bytes.Take<double>();
        case 1:
        case 2:
            return bytes.Between(-400.0, 400.0);
        case 3:
        case 4:
            return 151.0 - bytes.Between(0.0, 1.0) * (1.0 - 0x1p-40);
        case 5:
            // 150 + 10^-k for k from 0 to 8, with its mantissa.
            return 150.0 + std::pow(10.0, -bytes.Between(0.0, 8.0));
        default:
            break;
    }
    double r = kNear[(kind / 8) % (sizeof kNear / sizeof kNear[0])];
    const int8_t moves = bytes.Take<int8_t>();
    for (int steps = moved ? moves % 16 : 0; steps != 0; steps += steps > 0 ? -1 : 1)
        r = std::nextafter(r, steps > 0 ? INFINITY : -INFINITY);
    return (kind & 0x80) != 0 ? -r : r;
}

// Rows i0..i1 and columns j0..j1 projected as the full walk projects them.
void Walk(int32_t n, double radius, const LogicalRect &rect, int64_t i0, int64_t i1, int64_t j0,
          int64_t j1, PixelSet &hit) {
    const double dn = static_cast<double>(n);
    const int32_t columns = int32_t(j1 - j0 + 1);
    std::vector<double> rSin(static_cast<size_t>(columns)), rCos(rSin.size());
    std::vector<int32_t> px(rSin.size() + 16), py(px.size());
    grid::ColumnTerms(int32_t(j0), columns, dn, radius, rSin.data(), rCos.data());
    const grid::RowKernels &kernels = grid::ActiveKernels();
    for (int64_t i = i0; i <= i1; ++i) {
        double sinPhi, cosPhi;
        grid::GridSinCos(int32_t(i), dn, sinPhi, cosPhi);
        if (!kernels.projectRow(rSin.data(), rCos.data(), columns, cosPhi, sinPhi, px.data(),
                                py.data()))
            kernels.projectRowAnyValue(rSin.data(), rCos.data(), columns, cosPhi, sinPhi, px.data(),
                                       py.data());
        for (int32_t k = 0; k < columns; ++k) {
            if (rect.Contains(px[size_t(k)], py[size_t(k)]))
                hit.Insert(px[size_t(k)], py[size_t(k)]);
        }
    }
}

[[noreturn]] void Fail(const char *what, int32_t n, double radius, const LogicalRect &rect,
                       int32_t x, int32_t y) {
    std::fprintf(stderr,
                 "%s: resolution %d, radius %.17g, window %d..%d x %d..%d, pixel (%d, %d), %s "
                 "kernels\n",
                 what, n, radius, rect.left, rect.right, rect.top, rect.bottom, x, y,
                 VectorIsaName(ActiveVectorIsa()));
    std::abort();
}

// The literal formulas put every cell of a few random rows where the kernels do.
void CheckKernels(int32_t n, double radius, Bytes &bytes) {
    const double dn = static_cast<double>(n);
    const int64_t i = int64_t(bytes.Take<uint32_t>() % uint32_t(n));
    const int64_t j0 = int64_t(bytes.Take<uint32_t>() % uint32_t(n));
    const int64_t j1 = std::min<int64_t>(n - 1, j0 + 40);
    std::vector<double> rSin(size_t(j1 - j0 + 1)), rCos(rSin.size());
    std::vector<int32_t> px(rSin.size() + 16), py(px.size());
    grid::ColumnTerms(int32_t(j0), int32_t(rSin.size()), dn, radius, rSin.data(), rCos.data());
    double sinPhi, cosPhi;
    grid::GridSinCos(int32_t(i), dn, sinPhi, cosPhi);
    const grid::RowKernels &kernels = grid::ActiveKernels();
    if (!kernels.projectRow(rSin.data(), rCos.data(), int32_t(rSin.size()), cosPhi, sinPhi,
                            px.data(), py.data()))
        kernels.projectRowAnyValue(rSin.data(), rCos.data(), int32_t(rSin.size()), cosPhi, sinPhi,
                                   px.data(), py.data());
    for (int64_t j = j0; j <= j1; ++j) {
        ProjectGridCell(GridCellAngle(i, dn), GridCellAngle(j, dn), radius);
        if (currentPoint.x != px[size_t(j - j0)] || currentPoint.y != py[size_t(j - j0)])
            Fail("the kernels and the formulas differ", n, radius, {0, 0, -1, -1},
                 px[size_t(j - j0)], py[size_t(j - j0)]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Bytes bytes(data, size);
    const uint8_t mode = bytes.Take<uint8_t>();
    const bool huge = (mode & 1) != 0;
    // One of the instruction sets this CPU has.
    std::vector<VectorIsa> isas;
    for (VectorIsa isa : AllVectorIsas()) {
        if (VectorIsaSupported(isa))
            isas.push_back(isa);
    }
    OverrideVectorIsa(isas[(mode >> 1) % isas.size()]);
    const double radius = Radius(bytes, !huge);
    const int32_t width = bytes.Take<uint16_t>() % 1921, height = bytes.Take<uint16_t>() % 1081;
    const LogicalRect rect{-(width / 2), -(height / 2), -(width / 2) + width - 1,
                           -(height / 2) + height - 1};
    // Resolutions spread over their orders of magnitude.
    const double scale = bytes.Between(0.0, 1.0);
    HitSearchLimits limits;
    limits.budget = kWorkBudget;
    if (!huge) {
        const int32_t n = int32_t(std::pow(double(kMostWalked + 1), scale)) - 1;
        const std::optional<PixelSet> fast = FindHitPixels(n, radius, rect, limits);
        if (!fast)
            Fail("the fast draw ran out of its budget", n, radius, rect, 0, 0);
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
    const int32_t n = int32_t(std::min(2147483647.0, std::pow(2147483647.0, scale)));
    const std::optional<PixelSet> fast = FindHitPixels(n, radius, rect, limits);
    if (!fast)
        Fail("the fast draw ran out of its budget", n, radius, rect, 0, 0);
    CheckKernels(n, radius, bytes);
    const int64_t i = int64_t(bytes.Take<uint32_t>() % uint32_t(n));
    const int64_t j = int64_t(bytes.Take<uint32_t>() % uint32_t(n));
    PixelSet patch(rect);
    Walk(n, radius, rect, i, std::min<int64_t>(n - 1, i + 63), j, std::min<int64_t>(n - 1, j + 63),
         patch);
    patch.ForEach([&](int32_t x, int32_t y) {
        if (!fast->Contains(x, y))
            Fail("missed", n, radius, rect, x, y);
    });
    // A few pixels of the set, each with a cell that lands there. The search inverts the
    // projection at points spread over a pixel 1/64 apart, so it takes spheres whose image is
    // wider than that, and radii whose squares stay finite.
    if (fast->size() == 0 || !(std::fabs(radius) >= 0.01 && std::fabs(radius) < 1e100))
        return 0;
    std::vector<std::pair<int32_t, int32_t>> pixels;
    fast->ForEach([&](int32_t x, int32_t y) { pixels.push_back({x, y}); });
    witness::WitnessSearch search(n, radius);
    const std::vector<std::pair<double, double>> samples = witness::Samples(64);
    for (int k = 0; k < 4; ++k) {
        const auto [x, y] = pixels[bytes.Take<uint32_t>() % pixels.size()];
        if (!search.Find(x, y, samples) && !search.ByTheEyesPlane(x, y, rect))
            Fail("no cell found that lands on a pixel of the set", n, radius, rect, x, y);
    }
    return 0;
}
