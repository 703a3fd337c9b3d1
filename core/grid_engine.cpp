#include "core/grid_engine.h"

#include <immintrin.h>
#include <algorithm>
#include <array>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/multiple_of.h"
#include "core/renderer.h"
#include "core/vector_isa.h"

namespace {

// Sines and cosines of the grid angles (i / N) * GRID_HALF_TURN, shared by rows (phi) and
// columns (theta), and the column terms R sin(theta) and R cos(theta) of every cell.
struct GridTables {
    std::vector<double> sinAngle, cosAngle, rSin, rCos;

    GridTables(int32_t n, double radius)
        : sinAngle(size_t(n)), cosAngle(size_t(n)), rSin(size_t(n)), rCos(size_t(n)) {
        const double dn = static_cast<double>(n);
        for (int32_t k = 0; k < n; ++k) {
            const double angle = (static_cast<double>(k) / dn) * GRID_HALF_TURN;
            sinAngle[k] = std::sin(angle);
            cosAngle[k] = std::cos(angle);
            rSin[k] = radius * sinAngle[k];
            rCos[k] = radius * cosAngle[k];
        }
    }
};

// How far from the centre a projected cell can land, when that is bounded. The sphere's
// silhouette seen from the eye has the radius 1200 R / sqrt(150^2 - R^2) on the screen, and
// every visible point projects inside it; the margin covers the rounding of the steps.
int64_t ProjectionBound(double radius) {
    const double r = std::fabs(radius);
    if (!(r < 149.0)) {
        return INT64_MAX;
    }
    return int64_t(PROJECTION_SCALE * r / std::sqrt(EYE_DISTANCE * EYE_DISTANCE - r * r)) + 4;
}

// One bit a pixel, set for red, over the square [-half, half] in both directions, row by row
// with stride bits to a row.
struct RedBits {
    const uint32_t *words = nullptr;
    int32_t half = 0;
    int32_t side = 0;  // 0 for no table
    int32_t stride = 0;
};

// TruncateToInt in a form that vectorises: the value is cut to 64 bits as a double, its low
// 32 bits taken as t - floor(t / 2^32) * 2^32 (every step exact), and shifted into the range
// of a signed 32-bit conversion.
inline int32_t TruncateToIntWide(double v) {
    const double inRange = (v >= -0x1p63 && v < 0x1p63) ? v : 0.0;
    const double t = std::trunc(inRange);
    const double low = t - std::floor(t * 0x1p-32) * 0x1p32;  // in [0, 2^32)
    return int32_t(uint32_t(int32_t(low - 0x1p31)) ^ 0x80000000u);
}

// Whether cutting v to an integer cannot overflow 32 bits: it lies strictly between
// -2^31 - 1 and 2^31, and is no NaN.
inline bool FitsInt32(double v) {
    return v > -0x1p31 - 1.0 && v < 0x1p31;
}

// Projects one row of cells (one phi) exactly as TurnPoint and ProjectPoint do. Every step
// is a correctly rounded IEEE operation or exact, so each instruction set the body is built
// for below gives the same integers. The quick form (kAnyValue false) converts with one
// instruction and returns false, leaving the row unfinished, when a value does not fit in 32
// bits; nearly every draw has none such, and the general form takes the rest.
template <bool kAnyValue>
__attribute__((always_inline)) inline bool ProjectRowBody(const double *__restrict rSin,
                                                          const double *__restrict rCos, int32_t n,
                                                          double cosPhi, double sinPhi,
                                                          int32_t *__restrict px,
                                                          int32_t *__restrict py) {
    // The turn by angle 0: cos 0 and sin 0 as values, since infinity times 0 is not 0.
    const double c = 1.0;
    const double s = 0.0;
    uint32_t outside = 0;
    for (int32_t j = 0; j < n; ++j) {
        const double x = rSin[j] * cosPhi;
        const double z = rSin[j] * sinPhi;
        const double turnedX = (-x) * c - x * s;
        const double turnedZ = z * c + (-z) * s;
        const double d = turnedZ - EYE_DISTANCE;
        const double vx = (turnedX / d) * PROJECTION_SCALE;
        const double vy = (rCos[j] / d) * PROJECTION_SCALE;
        if constexpr (kAnyValue) {
            px[j] = TruncateToIntWide(vx);
            py[j] = TruncateToIntWide(vy);
        } else {
            // A select rather than a branch, so that the loop vectorises.
            const bool fits = FitsInt32(vx) & FitsInt32(vy);
            outside |= uint32_t(!fits);
            px[j] = int32_t(fits ? vx : 0.0);
            py[j] = int32_t(fits ? vy : 0.0);
        }
    }
    return outside == 0;
}

// Looks the colours of n cells up in the table, which must not be empty; a cell outside it
// gets 0, which is no colour the grid paints, for the caller to work out. Returns whether any
// cell was outside.
__attribute__((always_inline)) inline bool LookUpColoursBody(const int32_t *__restrict px,
                                                             const int32_t *__restrict py,
                                                             int32_t n, const RedBits &table,
                                                             COLORREF *__restrict colours) {
    const uint32_t *__restrict words = table.words;
    const uint32_t half = uint32_t(table.half), side = uint32_t(table.side);
    const uint32_t stride = uint32_t(table.stride);
    uint32_t outside = 0;
    for (int32_t j = 0; j < n; ++j) {
        const uint32_t cx = uint32_t(px[j]) + half;
        const uint32_t cy = uint32_t(py[j]) + half;
        // Masks rather than branches, and bit 0 for a cell outside, so that the loop
        // vectorises with gathers.
        const uint32_t inside = 0u - uint32_t((cx < side) & (cy < side));
        const uint32_t bit = (cy * stride + cx) & inside;
        const bool red = ((words[bit / 32] >> (bit % 32)) & 1u) != 0;
        colours[j] = (red ? COLOUR_RED : COLOUR_WHITE) & inside;
        outside |= ~inside;
    }
    return outside != 0;
}

// Widens bounds to take in n points.
__attribute__((always_inline)) inline void WidenBoundsBody(const int32_t *__restrict px,
                                                           const int32_t *__restrict py, int32_t n,
                                                           int32_t *bounds) {
    int32_t minX = bounds[0], maxX = bounds[1], minY = bounds[2], maxY = bounds[3];
    for (int32_t j = 0; j < n; ++j) {
        minX = std::min(minX, px[j]);
        maxX = std::max(maxX, px[j]);
        minY = std::min(minY, py[j]);
        maxY = std::max(maxY, py[j]);
    }
    bounds[0] = minX;
    bounds[1] = maxX;
    bounds[2] = minY;
    bounds[3] = maxY;
}

using ProjectRow = bool (*)(const double *, const double *, int32_t, double, double, int32_t *,
                            int32_t *);

// Packs entries whose pixels fit in 16 bits each way and counts in 15 into the narrow form
// of Chunk below, and back: the colour, red or white, rides in the count's top bit.
constexpr uint32_t kRedBit = 0x8000;

__attribute__((always_inline)) inline void NarrowEntriesBody(
    const int32_t *__restrict x, const int32_t *__restrict y, const COLORREF *__restrict colour,
    const uint32_t *__restrict repeat, size_t count, int16_t *__restrict narrowX,
    int16_t *__restrict narrowY, uint16_t *__restrict repeatRed) {
    for (size_t k = 0; k < count; ++k) {
        narrowX[k] = int16_t(x[k]);
        narrowY[k] = int16_t(y[k]);
        repeatRed[k] = uint16_t(repeat[k] | (colour[k] == COLOUR_RED ? kRedBit : 0u));
    }
}

__attribute__((always_inline)) inline void WidenEntriesBody(
    const int16_t *__restrict narrowX, const int16_t *__restrict narrowY,
    const uint16_t *__restrict repeatRed, size_t count, int32_t *__restrict x,
    int32_t *__restrict y, COLORREF *__restrict colour, uint32_t *__restrict repeat) {
    for (size_t k = 0; k < count; ++k) {
        x[k] = narrowX[k];
        y[k] = narrowY[k];
        repeat[k] = repeatRed[k] & ~kRedBit;
        colour[k] = (repeatRed[k] & kRedBit) != 0 ? COLOUR_RED : COLOUR_WHITE;
    }
}

// Whether each cell of one row of the colour table is red, as one byte 0 or 1: the row py,
// columns -half to half. Like the projection, the rows return false, leaving the row
// unfinished, when a value does not fit in 32 bits.
__attribute__((always_inline)) inline uint8_t RedOf(double value, double alpha,
                                                    const MultipleOf &multiple, uint32_t &outside) {
    const double v = value * alpha;
    const bool fits = FitsInt32(v);
    outside |= uint32_t(!fits);
    return uint8_t(multiple(int32_t(fits ? v : 0.0)));
}

// columnSines are the sines of the row's columns and rowSine that of py.
__attribute__((always_inline)) inline bool SineRedRowBody(const double *__restrict columnSines,
                                                          double rowSine, int32_t side,
                                                          double alpha, const MultipleOf &multiple,
                                                          uint8_t *__restrict red) {
    uint32_t outside = 0;
    for (int32_t c = 0; c < side; ++c)
        red[c] = RedOf(rowSine + columnSines[c], alpha, multiple, outside);
    return outside == 0;
}

__attribute__((always_inline)) inline bool SquaresRedRowBody(int32_t py, int32_t half, int32_t side,
                                                             double alpha,
                                                             const MultipleOf &multiple,
                                                             uint8_t *__restrict red) {
    uint32_t outside = 0;
    const uint32_t uy = uint32_t(py);
    for (int32_t c = 0; c < side; ++c) {
        const uint32_t ux = uint32_t(c - half);
        red[c] = RedOf(double(int32_t(uy * uy + ux * ux)), alpha, multiple, outside);
    }
    return outside == 0;
}

// Packs bytes 0 or 1 into bits, 32 to a word; count is a multiple of 32.
inline void PackBits(const uint8_t *bytes, int32_t count, uint32_t *words) {
    const __m128i zero = _mm_setzero_si128();
    for (int32_t i = 0; i < count; i += 32) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i + 16));
        const uint32_t lowBits = uint32_t(_mm_movemask_epi8(_mm_cmpgt_epi8(low, zero)));
        const uint32_t highBits = uint32_t(_mm_movemask_epi8(_mm_cmpgt_epi8(high, zero)));
        *words++ = lowBits | highBits << 16;
    }
}

using RedRow = bool (*)(const double *, double, int32_t, int32_t, int32_t, double,
                        const MultipleOf &, uint8_t *);

struct RowKernels {
    ProjectRow projectRow, projectRowAnyValue;
    bool (*lookUpColours)(const int32_t *, const int32_t *, int32_t, const RedBits &, COLORREF *);
    void (*widenBounds)(const int32_t *, const int32_t *, int32_t, int32_t *);
    void (*narrowEntries)(const int32_t *, const int32_t *, const COLORREF *, const uint32_t *,
                          size_t, int16_t *, int16_t *, uint16_t *);
    void (*widenEntries)(const int16_t *, const int16_t *, const uint16_t *, size_t, int32_t *,
                         int32_t *, COLORREF *, uint32_t *);
    RedRow sineRedRow, squaresRedRow;
};

#define EGG_ROW_KERNELS(name, target)                                                              \
    target bool name##Project(const double *rSin, const double *rCos, int32_t n, double cosPhi,    \
                              double sinPhi, int32_t *px, int32_t *py) {                           \
        return ProjectRowBody<false>(rSin, rCos, n, cosPhi, sinPhi, px, py);                       \
    }                                                                                              \
    target bool name##ProjectAny(const double *rSin, const double *rCos, int32_t n, double cosPhi, \
                                 double sinPhi, int32_t *px, int32_t *py) {                        \
        return ProjectRowBody<true>(rSin, rCos, n, cosPhi, sinPhi, px, py);                        \
    }                                                                                              \
    target bool name##LookUp(const int32_t *px, const int32_t *py, int32_t n,                      \
                             const RedBits &table, COLORREF *colours) {                            \
        return LookUpColoursBody(px, py, n, table, colours);                                       \
    }                                                                                              \
    target void name##Widen(const int32_t *px, const int32_t *py, int32_t n, int32_t *bounds) {    \
        WidenBoundsBody(px, py, n, bounds);                                                        \
    }                                                                                              \
    target void name##NarrowEntries(const int32_t *x, const int32_t *y, const COLORREF *colour,    \
                                    const uint32_t *repeat, size_t count, int16_t *narrowX,        \
                                    int16_t *narrowY, uint16_t *repeatRed) {                       \
        NarrowEntriesBody(x, y, colour, repeat, count, narrowX, narrowY, repeatRed);               \
    }                                                                                              \
    target void name##WidenEntries(const int16_t *narrowX, const int16_t *narrowY,                 \
                                   const uint16_t *repeatRed, size_t count, int32_t *x,            \
                                   int32_t *y, COLORREF *colour, uint32_t *repeat) {               \
        WidenEntriesBody(narrowX, narrowY, repeatRed, count, x, y, colour, repeat);                \
    }                                                                                              \
    target bool name##SineRedRow(const double *columnSines, double rowSine, int32_t, int32_t,      \
                                 int32_t side, double alpha, const MultipleOf &multiple,           \
                                 uint8_t *red) {                                                   \
        return SineRedRowBody(columnSines, rowSine, side, alpha, multiple, red);                   \
    }                                                                                              \
    target bool name##SquaresRedRow(const double *, double, int32_t py, int32_t half,              \
                                    int32_t side, double alpha, const MultipleOf &multiple,        \
                                    uint8_t *red) {                                                \
        return SquaresRedRowBody(py, half, side, alpha, multiple, red);                            \
    }                                                                                              \
    constexpr RowKernels name{name##Project,    name##ProjectAny,    name##LookUp,                 \
                              name##Widen,      name##NarrowEntries, name##WidenEntries,           \
                              name##SineRedRow, name##SquaresRedRow};

EGG_ROW_KERNELS(kBaseline, )
EGG_ROW_KERNELS(kAvx2, EGG_TARGET_AVX2)
EGG_ROW_KERNELS(kAvx512, EGG_TARGET_AVX512)
#undef EGG_ROW_KERNELS

const RowKernels &ActiveKernels() {
    return ForActiveIsa(kBaseline, kAvx2, kAvx512);
}

// Colours by pixel. A cell's colour depends only on its pixel and the settings, so where the
// pixels the grid can reach are fewer than its cells, every one of them is worked out once,
// up front, into a square table; otherwise each cell is worked out as it comes. Sines of the
// integer coordinates that occur come from a table either way.
class ColourTable {
public:
    // Fills the table on the given number of threads when it is large enough to pay.
    ColourTable(const EggSettingsRecord &settings, int64_t bound, int32_t n, int threads,
                const RowKernels &kernels)
        : alpha_(settings.alpha),
          multiple_(settings.modulus),
          sine_(settings.equation == EQUATION_SINE) {
        if (sine_) {
            sineHalf_ = int32_t(std::min<int64_t>(bound, kMaxSineHalf));
            sines_.resize(size_t(2 * sineHalf_ + 1));
            for (int32_t k = -sineHalf_; k <= sineHalf_; ++k) {
                sines_[size_t(k + sineHalf_)] = std::sin(static_cast<double>(k));
            }
        }
        const int64_t side = 2 * bound + 1;
        if (bound <= kMaxHalf && side * side <= int64_t(n) * n) {
            red_.half = int32_t(bound);
            red_.side = int32_t(side);
            red_.stride = (red_.side + 31) / 32 * 32;
            words_.resize(size_t(red_.stride / 32) * size_t(side));
            red_.words = words_.data();
            FillRows(threads, kernels);
        }
    }

    // The table, whose square is [-half, half] in both directions; side 0 when there is none.
    const RedBits &table() const { return red_; }

    bool IsRed(int32_t px, int32_t py) const {
        const double v = sine_ ? Sine(py) + Sine(px) : EquationValue(px, py, EQUATION_SQUARES);
        return multiple_(TruncateToInt(v * alpha_));
    }
    COLORREF Compute(int32_t px, int32_t py) const {
        return IsRed(px, py) ? COLOUR_RED : COLOUR_WHITE;
    }

private:
    static constexpr int64_t kMaxHalf = 1023;  // a table of at most 512 KB
    static constexpr int32_t kCellsPerThread = 1 << 20;

    // Each thread takes every threads-th row, so that all get a like share of the square; a
    // row starts a word, so no two threads write the same one. The square lies inside the
    // table of sines.
    void FillRows(int threads, const RowKernels &kernels) {
        const int32_t side = red_.side, half = red_.half;
        threads = std::clamp(int(int64_t(side) * side / kCellsPerThread), 1, threads);
        auto fill = [this, threads, side, half, &kernels](int first) {
            std::vector<uint8_t> red(size_t(red_.stride), 0);
            const double *columnSines = sine_ ? sines_.data() + (sineHalf_ - half) : nullptr;
            const RedRow redRow = sine_ ? kernels.sineRedRow : kernels.squaresRedRow;
            for (int32_t row = first; row < side; row += threads) {
                const int32_t py = row - half;
                const double rowSine = sine_ ? sines_[size_t(py + sineHalf_)] : 0.0;
                if (!redRow(columnSines, rowSine, py, half, side, alpha_, multiple_, red.data())) {
                    for (int32_t column = 0; column < side; ++column)
                        red[size_t(column)] = IsRed(column - half, py);
                }
                PackBits(red.data(), red_.stride,
                         words_.data() + size_t(row) * size_t(red_.stride / 32));
            }
        };
        std::vector<std::jthread> helpers;
        for (int t = 1; t < threads; ++t)
            helpers.emplace_back(fill, t);
        fill(0);
    }
    static constexpr int64_t kMaxSineHalf = 1 << 16;

    double Sine(int32_t k) const {
        if (k >= -sineHalf_ && k <= sineHalf_) {
            return sines_[size_t(k + sineHalf_)];
        }
        return std::sin(static_cast<double>(k));
    }

    double alpha_;
    MultipleOf multiple_;
    bool sine_;
    int32_t sineHalf_ = -1;
    std::vector<double> sines_;
    RedBits red_;
    std::vector<uint32_t> words_;
};

// Storage that is not cleared when it grows: the kernels write before anything reads, and
// memory never written is never touched.
template <typename T>
class Buffer {
public:
    void Reserve(size_t size) {
        if (size > capacity_) {
            data_.reset(new T[size]);
            capacity_ = size;
        }
    }
    T *data() { return data_.get(); }
    const T *data() const { return data_.get(); }
    T &operator[](size_t i) { return data_[i]; }

private:
    std::unique_ptr<T[]> data_;
    size_t capacity_ = 0;
};

// The cells of a run of rows, as the surface takes them: consecutive cells on one pixel
// make one entry with a repeat count.
struct Entries {
    Buffer<int32_t> x, y;
    Buffer<COLORREF> colour;
    Buffer<uint32_t> repeat;
    size_t count = 0;
    int32_t bounds[4] = {};  // min x, max x, min y, max y

    PixelRun run() const {
        return {x.data(), y.data(),  colour.data(), count,     repeat.data(),
                true,     bounds[0], bounds[1],     bounds[2], bounds[3]};
    }
};

// Appends n projected cells to the chunk, merging each one that lands on the pixel of the
// entry before it. A new entry records the index of its first cell (first is the index of
// px[0] in the chunk); FinishRepeats turns those into counts. Colours come later, once per
// entry. The body has no branch per cell: every cell is written at the current entry, which
// moves on only when the pixel changes.
__attribute__((always_inline)) inline void AppendCellsBody(const int32_t *__restrict px,
                                                           const int32_t *__restrict py, int32_t n,
                                                           uint32_t first, Entries &out) {
    int32_t *x = out.x.data();
    int32_t *y = out.y.data();
    uint32_t *start = out.repeat.data();
    ptrdiff_t k = ptrdiff_t(out.count) - 1;  // the entry the next cell may join; none yet
    int32_t lastX = k >= 0 ? x[k] : ~px[0];
    int32_t lastY = k >= 0 ? y[k] : py[0];
    for (int32_t j = 0; j < n; ++j) {
        const bool fresh = (px[j] != lastX) | (py[j] != lastY);
        k += fresh;
        x[k] = lastX = px[j];
        y[k] = lastY = py[j];
        start[k] = fresh ? first + uint32_t(j) : start[k];
    }
    out.count = size_t(k + 1);
}

using AppendCells = void (*)(const int32_t *, const int32_t *, int32_t, uint32_t, Entries &);

void AppendCellsPlain(const int32_t *px, const int32_t *py, int32_t n, uint32_t first,
                      Entries &out) {
    AppendCellsBody(px, py, n, first, out);
}

// Makes the first cell of an empty chunk its first entry and steps past it, so that the wide
// loops below always have an entry before them.
inline void OpenFirstEntry(const int32_t *&px, const int32_t *&py, int32_t &n, uint32_t &first,
                           Entries &out) {
    if (out.count == 0 && n > 0) {
        out.x[0] = px[0];
        out.y[0] = py[0];
        out.repeat[0] = first;
        out.count = 1;
        ++px, ++py, --n, ++first;
    }
}

// With AVX-512, sixteen cells at a time: compare each with the one before it and compress the
// fresh ones into the entries.
EGG_TARGET_AVX512 void AppendCellsAvx512(const int32_t *px, const int32_t *py, int32_t n,
                                         uint32_t first, Entries &out) {
    OpenFirstEntry(px, py, n, first, out);
    int32_t *x = out.x.data();
    int32_t *y = out.y.data();
    uint32_t *start = out.repeat.data();
    size_t count = out.count;
    __m512i lastX = _mm512_set1_epi32(x[count - 1]);
    __m512i lastY = _mm512_set1_epi32(y[count - 1]);
    __m512i index = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    index = _mm512_add_epi32(index, _mm512_set1_epi32(int32_t(first)));
    const __m512i sixteen = _mm512_set1_epi32(16);
    int32_t j = 0;
    for (; j + 16 <= n; j += 16) {
        const __m512i vx = _mm512_loadu_si512(px + j);
        const __m512i vy = _mm512_loadu_si512(py + j);
        // Each lane's predecessor: the lane before it, or the last cell so far for lane 0.
        const __m512i beforeX = _mm512_maskz_alignr_epi32(0xFFFF, vx, lastX, 15);
        const __m512i beforeY = _mm512_maskz_alignr_epi32(0xFFFF, vy, lastY, 15);
        const __mmask16 fresh =
            _mm512_cmpneq_epi32_mask(vx, beforeX) | _mm512_cmpneq_epi32_mask(vy, beforeY);
        // Compress in registers and store whole vectors: the lanes past the fresh ones are
        // overwritten later or lie in the chunk's padding. (A compressing store to memory is
        // far slower on some processors.)
        _mm512_storeu_si512(x + count, _mm512_maskz_compress_epi32(fresh, vx));
        _mm512_storeu_si512(y + count, _mm512_maskz_compress_epi32(fresh, vy));
        _mm512_storeu_si512(start + count, _mm512_maskz_compress_epi32(fresh, index));
        index = _mm512_add_epi32(index, sixteen);
        count += size_t(__builtin_popcount(fresh));
        lastX = vx;
        lastY = vy;
    }
    out.count = count;
    AppendCellsBody(px + j, py + j, n - j, first + uint32_t(j), out);
}

// For each pattern of eight lanes, the lanes that are set, in order, as bytes: the
// permutation that packs them at the bottom of a vector, which AVX2 has no instruction for.
constexpr auto kPackLanes = [] {
    std::array<uint64_t, 256> table{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        int packed = 0;
        for (unsigned lane = 0; lane < 8; ++lane) {
            if (mask & (1u << lane))
                table[mask] |= uint64_t(lane) << (8 * packed++);
        }
    }
    return table;
}();

// With AVX2, eight cells at a time, as with AVX-512 but packing the fresh lanes with a
// permutation from the table.
EGG_TARGET_AVX2 void AppendCellsAvx2(const int32_t *px, const int32_t *py, int32_t n,
                                     uint32_t first, Entries &out) {
    OpenFirstEntry(px, py, n, first, out);
    int32_t *x = out.x.data();
    int32_t *y = out.y.data();
    uint32_t *start = out.repeat.data();
    size_t count = out.count;
    // Each lane's predecessor is the lane before it, or the last entry for lane 0.
    const __m256i rotate = _mm256_setr_epi32(7, 0, 1, 2, 3, 4, 5, 6);
    __m256i lastX = _mm256_set1_epi32(x[count - 1]);
    __m256i lastY = _mm256_set1_epi32(y[count - 1]);
    __m256i index = _mm256_add_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                     _mm256_set1_epi32(int32_t(first)));
    const __m256i eight = _mm256_set1_epi32(8);
    int32_t j = 0;
    for (; j + 8 <= n; j += 8) {
        const __m256i vx = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(px + j));
        const __m256i vy = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(py + j));
        const __m256i beforeX = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(vx, rotate),
                                                   _mm256_permutevar8x32_epi32(lastX, rotate), 1);
        const __m256i beforeY = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(vy, rotate),
                                                   _mm256_permutevar8x32_epi32(lastY, rotate), 1);
        const __m256i same =
            _mm256_and_si256(_mm256_cmpeq_epi32(vx, beforeX), _mm256_cmpeq_epi32(vy, beforeY));
        const unsigned fresh = ~unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(same))) & 0xFF;
        const __m256i pack = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(int64_t(kPackLanes[fresh])));
        // Whole vectors are stored: the lanes past the fresh ones are overwritten later or lie
        // in the chunk's padding.
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(x + count),
                            _mm256_permutevar8x32_epi32(vx, pack));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(y + count),
                            _mm256_permutevar8x32_epi32(vy, pack));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(start + count),
                            _mm256_permutevar8x32_epi32(index, pack));
        index = _mm256_add_epi32(index, eight);
        count += size_t(__builtin_popcount(fresh));
        lastX = vx;
        lastY = vy;
    }
    out.count = count;
    AppendCellsBody(px + j, py + j, n - j, first + uint32_t(j), out);
}

// Turns the index of each entry's first cell into the number of cells it stands for.
void FinishRepeats(Entries &out, uint32_t cells) {
    uint32_t *repeat = out.repeat.data();
    for (size_t k = 0; k + 1 < out.count; ++k)
        repeat[k] = repeat[k + 1] - repeat[k];
    repeat[out.count - 1] = cells - repeat[out.count - 1];
}

// Everything one draw's cells need, shared by the threads that compute them.
class GridJob {
public:
    GridJob(const EggSettingsRecord &settings, double radius, int threads)
        : n_(settings.resolution),
          kernels_(ActiveKernels()),
          appendCells_(
              ForActiveIsa<AppendCells>(AppendCellsPlain, AppendCellsAvx2, AppendCellsAvx512)),
          tables_(n_, radius),
          colours_(settings, ProjectionBound(radius), n_, threads, kernels_),
          rowsPerChunk_(RowsPerChunk(n_)),
          chunks_(Chunks(n_)) {}

    int32_t chunks() const { return chunks_; }
    static int32_t RowsPerChunk(int32_t n) {
        return std::max<int32_t>(1, int32_t(kCellsPerChunk / n));
    }
    static int32_t Chunks(int32_t n) { return (n + RowsPerChunk(n) - 1) / RowsPerChunk(n); }

    // Fills out with the cells of one chunk of rows, in grid order, and returns how many there
    // are; row holds one row.
    uint32_t ComputeChunk(int32_t chunk, Entries &out, std::vector<int32_t> &row) const {
        const size_t n = size_t(n_);
        const int32_t first = chunk * rowsPerChunk_;
        const int32_t last = std::min(n_, first + rowsPerChunk_);
        const size_t cells = size_t(last - first) * n;
        // Room for one vector past the last cell, which the wide kernels may write.
        out.x.Reserve(cells + kPadding);
        out.y.Reserve(cells + kPadding);
        out.repeat.Reserve(cells + kPadding);
        out.count = 0;
        row.resize(2 * n);
        int32_t *px = row.data();
        int32_t *py = row.data() + n;
        for (int32_t i = first; i < last; ++i) {
            const double *rSin = tables_.rSin.data(), *rCos = tables_.rCos.data();
            if (!kernels_.projectRow(rSin, rCos, n_, tables_.cosAngle[i], tables_.sinAngle[i], px,
                                     py))
                kernels_.projectRowAnyValue(rSin, rCos, n_, tables_.cosAngle[i],
                                            tables_.sinAngle[i], px, py);
            appendCells_(px, py, n_, uint32_t(size_t(i - first) * n), out);
        }
        FinishRepeats(out, uint32_t(cells));

        const int32_t entries = int32_t(out.count);
        out.colour.Reserve(out.count);
        out.bounds[0] = out.bounds[2] = INT32_MAX;
        out.bounds[1] = out.bounds[3] = INT32_MIN;
        kernels_.widenBounds(out.x.data(), out.y.data(), entries, out.bounds);
        COLORREF *colour = out.colour.data();
        if (colours_.table().side == 0) {
            for (int32_t k = 0; k < entries; ++k)
                colour[k] = colours_.Compute(out.x[k], out.y[k]);
        } else if (kernels_.lookUpColours(out.x.data(), out.y.data(), entries, colours_.table(),
                                          colour)) {
            for (int32_t k = 0; k < entries; ++k) {
                if (colour[k] == 0)
                    colour[k] = colours_.Compute(out.x[k], out.y[k]);
            }
        }
        return uint32_t(cells);
    }

    const RowKernels &kernels() const { return kernels_; }

private:
    static constexpr int64_t kCellsPerChunk = 1 << 14;  // a chunk stays in the L2 cache
    static constexpr size_t kPadding = 16;

    int32_t n_;
    const RowKernels &kernels_;
    AppendCells appendCells_;
    GridTables tables_;
    ColourTable colours_;
    int32_t rowsPerChunk_;
    int32_t chunks_;
};

// A chunk as it passes from the thread that computed it to the one that delivers it. Data
// moved between cores costs more than it takes to compute, so entries whose pixels fit in 16
// bits each way and counts in 15, as nearly all do, travel narrow: 6 bytes each, not 16.
struct Chunk {
    Entries wide;  // when not narrow
    Buffer<int16_t> x, y;
    Buffer<uint16_t> repeatRed;
    size_t count = 0;
    int32_t bounds[4] = {};
    bool narrow = false;

    void *pool = nullptr;  // the pool the buffer goes back to

    // Holds what was computed into entries: narrowed, or else by swapping the buffers.
    void Hold(Entries &entries, uint32_t cells, const RowKernels &kernels) {
        narrow = cells <= kRedBit - 1 && entries.bounds[0] >= INT16_MIN &&
                 entries.bounds[1] <= INT16_MAX && entries.bounds[2] >= INT16_MIN &&
                 entries.bounds[3] <= INT16_MAX;
        if (!narrow) {
            std::swap(wide, entries);
            return;
        }
        count = entries.count;
        std::copy_n(entries.bounds, 4, bounds);
        x.Reserve(count);
        y.Reserve(count);
        repeatRed.Reserve(count);
        kernels.narrowEntries(entries.x.data(), entries.y.data(), entries.colour.data(),
                              entries.repeat.data(), count, x.data(), y.data(), repeatRed.data());
    }

    // The entries held, widened into spare when narrow.
    const Entries &Open(Entries &spare, const RowKernels &kernels) const {
        if (!narrow)
            return wide;
        spare.x.Reserve(count);
        spare.y.Reserve(count);
        spare.colour.Reserve(count);
        spare.repeat.Reserve(count);
        kernels.widenEntries(x.data(), y.data(), repeatRed.data(), count, spare.x.data(),
                             spare.y.data(), spare.colour.data(), spare.repeat.data());
        spare.count = count;
        std::copy_n(bounds, 4, spare.bounds);
        return spare;
    }
};

// A counter that only grows, which threads wait on until it reaches a value. Waiting spins
// briefly, in case the value is about to arrive, and then sleeps on a condition variable. A
// wake-up is a system call, and on a virtual machine an interrupt to another processor too,
// so a change wakes the sleepers only once it reaches the least value one of them waits for.
class Signal {
public:
    int32_t load() const { return value_.load(); }

    void store(int32_t value) {
        value_.store(value);
        if (value >= wakeAt_.load()) {
            // Under the lock, so that no waiter is between its last look and going to sleep.
            std::lock_guard lock(mutex_);
            wakeAt_.store(INT32_MAX);
            changed_.notify_all();
        }
    }

    // Returns once the value is at least target.
    void WaitFor(int32_t target) {
        for (int spin = 0; spin < kSpins; ++spin) {
            if (value_.load() >= target)
                return;
            __builtin_ia32_pause();
        }
        std::unique_lock lock(mutex_);
        while (value_.load() < target) {
            // Asks for a wake-up at target, then looks again: a store that came in between
            // either sees the request or is seen here.
            int32_t wakeAt = wakeAt_.load();
            while (target < wakeAt && !wakeAt_.compare_exchange_weak(wakeAt, target)) {
            }
            if (value_.load() >= target)
                return;
            changed_.wait(lock);
        }
    }

private:
    static constexpr int kSpins = 256;

    std::atomic<int32_t> value_{0};
    std::atomic<int32_t> wakeAt_{INT32_MAX};  // the least target of the sleepers
    std::mutex mutex_;
    std::condition_variable changed_;
};

// Plays the chunks onto the surface strictly in order. Helpers compute the chunks in turn
// into a ring of slots, deep enough that no thread waits on another for long and shallow
// enough that the buffers it cycles through stay in the caches; this thread
// delivers them, and while the next one is not ready it computes the next untaken chunk
// itself, so with no helpers it does all the work. Every thread writes its chunks into
// buffers of its own, which come back to it once delivered and so stay in its cache, and the
// ring bounds the memory whatever the resolution.
class ChunkPipeline {
public:
    // The helpers start at once and wait for the job, so that their start-up overlaps the
    // building of its tables.
    explicit ChunkPipeline(int helpers)
        : ring_(size_t(std::min(std::max(16, 4 * (helpers + 1)), 256))),
          pools_(size_t(helpers + 1)) {
        for (int t = 0; t < helpers; ++t)
            helpers_.emplace_back([this, t] { Help(pools_[size_t(t)]); });
    }

    ~ChunkPipeline() {
        // Also on an exception from the surface: release every waiting helper and join them.
        stopped_.store(true);
        started_.store(1);
        delivered_.store(INT32_MAX / 2);
    }

    void Start(const GridJob &job) {
        job_ = &job;
        started_.store(1);
    }

    // Returns the pixel of the last cell.
    IntPoint PlayOnto(DrawingSurface &surface) {
        if (helpers_.empty()) {
            for (int32_t n = 0; n < job_->chunks(); ++n) {
                job_->ComputeChunk(n, entries_, row_);
                surface.SetPixels(entries_.run());
            }
            return LastPixel(entries_);
        }
        IntPoint last{};
        for (int32_t chunk = 0; chunk < job_->chunks(); ++chunk) {
            // Compute rather than wait while there is a chunk nobody has taken.
            while (SlotOf(chunk).ready.load() != chunk + 1 && ComputeNext(pools_.back(), row_)) {
            }
            WaitForChunk(chunk);
            Chunk &cells = *SlotOf(chunk).cells;
            const Entries &entries = cells.Open(entries_, job_->kernels());
            surface.SetPixels(entries.run());
            last = LastPixel(entries);
            static_cast<Pool *>(cells.pool)->Give(cells);
            delivered_.store(chunk + 1);
        }
        return last;
    }

private:
    // The buffers of one helper: those delivered come back to it, so that each stays in its
    // cache and the helper touches new memory only while it runs ahead.
    class Pool {
    public:
        Chunk &Take() {
            std::lock_guard lock(mutex_);
            if (free_.empty()) {
                all_.push_back(std::make_unique<Chunk>());
                all_.back()->pool = this;
                return *all_.back();
            }
            Chunk *chunk = free_.back();
            free_.pop_back();
            return *chunk;
        }
        void Give(Chunk &chunk) {
            std::lock_guard lock(mutex_);
            free_.push_back(&chunk);
        }

    private:
        std::mutex mutex_;
        std::vector<Chunk *> free_;
        std::vector<std::unique_ptr<Chunk>> all_;
    };

    // Each slot holds chunks that are a ring's length apart, one at a time.
    struct Slot {
        Chunk *cells = nullptr;
        Signal ready;  // one more than the chunk cells holds; 0 for none
    };

    size_t RingIndex(int32_t chunk) const { return size_t(chunk) % ring_.size(); }
    Slot &SlotOf(int32_t chunk) { return ring_[RingIndex(chunk)]; }

    static IntPoint LastPixel(const Entries &entries) {
        return {entries.x.data()[entries.count - 1], entries.y.data()[entries.count - 1]};
    }

    // A chunk's slot is free once the chunk a ring's length before it is delivered.
    bool SlotFree(int32_t chunk) const { return chunk < delivered_.load() + RingSize(); }
    int32_t RingSize() const { return int32_t(ring_.size()); }

    void WaitForChunk(int32_t chunk) { SlotOf(chunk).ready.WaitFor(chunk + 1); }

    // On this thread, which delivers the chunk itself: no need to narrow it.
    void Compute(int32_t chunk, Pool &pool, std::vector<int32_t> &row) {
        Chunk &cells = pool.Take();
        job_->ComputeChunk(chunk, cells.wide, row);
        cells.narrow = false;
        Slot &slot = SlotOf(chunk);
        slot.cells = &cells;
        slot.ready.store(chunk + 1);
    }

    // Takes and computes the next chunk when its slot is free; false when there is none.
    bool ComputeNext(Pool &pool, std::vector<int32_t> &row) {
        int32_t chunk = next_.load();
        if (chunk >= job_->chunks() || !SlotFree(chunk))
            return false;
        if (next_.compare_exchange_strong(chunk, chunk + 1))
            Compute(chunk, pool, row);
        return true;
    }

    void Help(Pool &pool) {
        started_.WaitFor(1);
        std::vector<int32_t> row;
        Entries entries;
        while (!stopped_.load()) {
            const int32_t chunk = next_.fetch_add(1);
            if (chunk >= job_->chunks())
                return;
            // The ring is full when this thread is ahead of the delivery, which is then the
            // bottleneck: it waits until half the ring is free, so that the wake-ups of the
            // waiting threads come in bursts, not one a chunk.
            if (!SlotFree(chunk))
                delivered_.WaitFor(chunk - RingSize() / 2 + 1);
            if (stopped_.load())
                return;
            Chunk &cells = pool.Take();
            const uint32_t computed = job_->ComputeChunk(chunk, entries, row);
            cells.Hold(entries, computed, job_->kernels());
            Slot &slot = SlotOf(chunk);
            slot.cells = &cells;
            slot.ready.store(chunk + 1);
        }
    }

    const GridJob *job_ = nullptr;
    std::vector<int32_t> row_;  // this thread's row of projections
    Entries entries_;           // and its entries, as computed or widened
    Signal started_;            // 1 once there is a job, or the pipeline goes
    Signal delivered_;          // the chunks delivered
    std::vector<Slot> ring_;
    // They outlive the helpers, whose last chunks may still wait for delivery when they end.
    std::vector<Pool> pools_;
    std::atomic<int32_t> next_{0};  // the next chunk a helper takes
    std::atomic<bool> stopped_{false};
    std::vector<std::jthread> helpers_;  // last, so that they join before the rest goes
};

}  // namespace

constexpr int kMostComputingThreads = 8;

int DefaultRenderThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : int(std::min(cores, 256u));
}

void DrawGrid(DrawingSurface &surface, const EggSettingsRecord &settings, double radius,
              int threads) {
    if (settings.resolution <= 0) {
        return;
    }
    // One thread computes and delivers alone; more compute while this thread delivers. One
    // thread delivers what about eight compute, so more than that would only wait.
    const int computing = std::min(
        {std::clamp(threads, 1, kMostComputingThreads), int(GridJob::Chunks(settings.resolution))});
    // The job outlives the pipeline, whose helpers may still read it while they stop.
    std::optional<GridJob> job;
    ChunkPipeline pipeline(computing - 1);
    pipeline.Start(job.emplace(settings, radius, computing));
    currentPoint = pipeline.PlayOnto(surface);
}
