#include "core/grid_kernels.h"

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__wasm__)
#include <wasm_simd128.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>

#include "core/cell_formulas.h"
#include "core/colour.h"
#include "core/vector_isa.h"

namespace grid {
namespace {

// TruncateToInt without branches, so that it vectorises: the value is cut to 64 bits as a double,
// its low 32 bits taken as t - floor(t / 2^32) * 2^32 (every step exact), and shifted into the
// range of a signed 32-bit conversion.
inline int32_t TruncateToIntBranchFree(double v) {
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
            px[j] = TruncateToIntBranchFree(vx);
            py[j] = TruncateToIntBranchFree(vy);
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

// Grows bounds to take in n points.
__attribute__((always_inline)) inline void GrowBoundsBody(const int32_t *__restrict px,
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

// The packed form of entries, and back: see PackEntries.
__attribute__((always_inline)) inline void PackEntriesBody(
    const int32_t *__restrict x, const int32_t *__restrict y, const COLORREF *__restrict colour,
    const uint32_t *__restrict repeat, size_t count, int16_t *__restrict packedX,
    int16_t *__restrict packedY, uint16_t *__restrict repeatRed) {
    for (size_t k = 0; k < count; ++k) {
        packedX[k] = int16_t(x[k]);
        packedY[k] = int16_t(y[k]);
        repeatRed[k] = uint16_t(repeat[k] | (colour[k] == COLOUR_RED ? kRedBit : 0u));
    }
}

__attribute__((always_inline)) inline void UnpackEntriesBody(
    const int16_t *__restrict packedX, const int16_t *__restrict packedY,
    const uint16_t *__restrict repeatRed, size_t count, int32_t *__restrict x,
    int32_t *__restrict y, COLORREF *__restrict colour, uint32_t *__restrict repeat) {
    for (size_t k = 0; k < count; ++k) {
        x[k] = packedX[k];
        y[k] = packedY[k];
        repeat[k] = repeatRed[k] & ~kRedBit;
        colour[k] = (repeatRed[k] & kRedBit) != 0 ? COLOUR_RED : COLOUR_WHITE;
    }
}

// Whether each cell of one row of the colour table is red: see SineRedRow.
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

// Appends n projected cells to the entries, merging each one that lands on the pixel of the
// entry before it. A new entry records the index of its first cell (first is the index of
// px[0] among the cells the entries stand for); FinishRepeats turns those into counts. Colours
// come later, once per entry. The body has no branch per cell: every cell is written at the
// current entry, which moves on only when the pixel changes.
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

void AppendCellsBaseline(const int32_t *px, const int32_t *py, int32_t n, uint32_t first,
                         Entries &out) {
    AppendCellsBody(px, py, n, first, out);
}

// Makes the first cell of an empty chunk its first entry and steps past it, so that the wide
// loops below always have an entry before them.
[[maybe_unused]] inline void OpenFirstEntry(const int32_t *&px, const int32_t *&py, int32_t &n,
                                            uint32_t &first, Entries &out) {
    if (out.count == 0 && n > 0) {
        out.x[0] = px[0];
        out.y[0] = py[0];
        out.repeat[0] = first;
        out.count = 1;
        ++px, ++py, --n, ++first;
    }
}

#if defined(__x86_64__)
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

#endif  // __x86_64__

#if defined(EGG_TARGET_SIMD128)
// For each pattern of four lanes, the bytes that pack the set lanes at the bottom of a vector,
// for a swizzle (lanes past them take lane 0, which the next store overwrites).
constexpr auto kPackLanes4 = [] {
    std::array<std::array<uint8_t, 16>, 16> table{};
    for (unsigned mask = 0; mask < 16; ++mask) {
        unsigned packed = 0;
        for (unsigned lane = 0; lane < 4; ++lane) {
            if (mask & (1u << lane)) {
                for (unsigned byte = 0; byte < 4; ++byte)
                    table[mask][4 * packed + byte] = uint8_t(4 * lane + byte);
                ++packed;
            }
        }
    }
    return table;
}();

// The quick projection with SIMD128: the same operations as ProjectRowBody, two cells to a
// vector, with the conversion that the compiler does not pick for a plain one (it would take
// the lanes out one by one). A lane that does not fit in 32 bits saturates, and the row is
// then unfinished as there.
EGG_TARGET_SIMD128 bool ProjectRowSimd128(const double *rSin, const double *rCos, int32_t n,
                                          double cosPhi, double sinPhi, int32_t *px, int32_t *py) {
    const v128_t cosines = wasm_f64x2_splat(cosPhi), sines = wasm_f64x2_splat(sinPhi);
    const v128_t c = wasm_f64x2_splat(1.0), s = wasm_f64x2_splat(0.0);
    const v128_t eye = wasm_f64x2_splat(EYE_DISTANCE);
    const v128_t scale = wasm_f64x2_splat(PROJECTION_SCALE);
    const v128_t low = wasm_f64x2_splat(-0x1p31 - 1.0), high = wasm_f64x2_splat(0x1p31);
    v128_t fits = wasm_i64x2_splat(-1);
    int32_t j = 0;
    for (; j + 4 <= n; j += 4) {
        v128_t x32[2], y32[2];
        for (int half = 0; half < 2; ++half) {
            const v128_t r = wasm_v128_load(rSin + j + 2 * half);
            const v128_t x = wasm_f64x2_mul(r, cosines);
            const v128_t z = wasm_f64x2_mul(r, sines);
            const v128_t turnedX =
                wasm_f64x2_sub(wasm_f64x2_mul(wasm_f64x2_neg(x), c), wasm_f64x2_mul(x, s));
            const v128_t turnedZ =
                wasm_f64x2_add(wasm_f64x2_mul(z, c), wasm_f64x2_mul(wasm_f64x2_neg(z), s));
            const v128_t d = wasm_f64x2_sub(turnedZ, eye);
            const v128_t vx = wasm_f64x2_mul(wasm_f64x2_div(turnedX, d), scale);
            const v128_t vy =
                wasm_f64x2_mul(wasm_f64x2_div(wasm_v128_load(rCos + j + 2 * half), d), scale);
            fits =
                wasm_v128_and(fits, wasm_v128_and(wasm_f64x2_gt(vx, low), wasm_f64x2_lt(vx, high)));
            fits =
                wasm_v128_and(fits, wasm_v128_and(wasm_f64x2_gt(vy, low), wasm_f64x2_lt(vy, high)));
            x32[half] = wasm_i32x4_trunc_sat_f64x2_zero(vx);
            y32[half] = wasm_i32x4_trunc_sat_f64x2_zero(vy);
        }
        wasm_v128_store(px + j, wasm_i32x4_shuffle(x32[0], x32[1], 0, 1, 4, 5));
        wasm_v128_store(py + j, wasm_i32x4_shuffle(y32[0], y32[1], 0, 1, 4, 5));
    }
    const bool rest =
        ProjectRowBody<false>(rSin + j, rCos + j, n - j, cosPhi, sinPhi, px + j, py + j);
    return wasm_i64x2_all_true(fits) && rest;
}

// With SIMD128, four cells at a time, as with AVX2.
EGG_TARGET_SIMD128 void AppendCellsSimd128(const int32_t *px, const int32_t *py, int32_t n,
                                           uint32_t first, Entries &out) {
    OpenFirstEntry(px, py, n, first, out);
    int32_t *x = out.x.data();
    int32_t *y = out.y.data();
    uint32_t *start = out.repeat.data();
    size_t count = out.count;
    v128_t lastX = wasm_i32x4_splat(x[count - 1]);
    v128_t lastY = wasm_i32x4_splat(y[count - 1]);
    v128_t index = wasm_i32x4_add(wasm_i32x4_make(0, 1, 2, 3), wasm_i32x4_splat(int32_t(first)));
    const v128_t four = wasm_i32x4_splat(4);
    int32_t j = 0;
    for (; j + 4 <= n; j += 4) {
        const v128_t vx = wasm_v128_load(px + j);
        const v128_t vy = wasm_v128_load(py + j);
        // Each lane's predecessor: the lane before it, or the last cell so far for lane 0.
        const v128_t beforeX = wasm_i32x4_shuffle(lastX, vx, 3, 4, 5, 6);
        const v128_t beforeY = wasm_i32x4_shuffle(lastY, vy, 3, 4, 5, 6);
        const unsigned fresh = wasm_i32x4_bitmask(
            wasm_v128_or(wasm_i32x4_ne(vx, beforeX), wasm_i32x4_ne(vy, beforeY)));
        const v128_t pack = wasm_v128_load(kPackLanes4[fresh].data());
        // Whole vectors are stored: the lanes past the fresh ones are overwritten later or lie
        // in the chunk's padding.
        wasm_v128_store(x + count, wasm_i8x16_swizzle(vx, pack));
        wasm_v128_store(y + count, wasm_i8x16_swizzle(vy, pack));
        wasm_v128_store(start + count, wasm_i8x16_swizzle(index, pack));
        index = wasm_i32x4_add(index, four);
        count += size_t(__builtin_popcount(fresh));
        lastX = vx;
        lastY = vy;
    }
    out.count = count;
    AppendCellsBody(px + j, py + j, n - j, first + uint32_t(j), out);
}
#endif

// The quick projection each instruction set's kernels make: the body as written, but for
// SIMD128's own.
#define EGG_PROJECT_QUICK_Avx2 ProjectRowBody<false>
#define EGG_PROJECT_QUICK_Avx512 ProjectRowBody<false>
#define EGG_PROJECT_QUICK_Simd128 ProjectRowSimd128

#define EGG_ROW_KERNELS(name, target, appendCells, projectQuick)                                   \
    target bool name##Project(const double *rSin, const double *rCos, int32_t n, double cosPhi,    \
                              double sinPhi, int32_t *px, int32_t *py) {                           \
        return projectQuick(rSin, rCos, n, cosPhi, sinPhi, px, py);                                \
    }                                                                                              \
    target bool name##ProjectAny(const double *rSin, const double *rCos, int32_t n, double cosPhi, \
                                 double sinPhi, int32_t *px, int32_t *py) {                        \
        return ProjectRowBody<true>(rSin, rCos, n, cosPhi, sinPhi, px, py);                        \
    }                                                                                              \
    target bool name##LookUp(const int32_t *px, const int32_t *py, int32_t n,                      \
                             const RedBits &table, COLORREF *colours) {                            \
        return LookUpColoursBody(px, py, n, table, colours);                                       \
    }                                                                                              \
    target void name##GrowBounds(const int32_t *px, const int32_t *py, int32_t n,                  \
                                 int32_t *bounds) {                                                \
        GrowBoundsBody(px, py, n, bounds);                                                         \
    }                                                                                              \
    target void name##PackEntries(const int32_t *x, const int32_t *y, const COLORREF *colour,      \
                                  const uint32_t *repeat, size_t count, int16_t *packedX,          \
                                  int16_t *packedY, uint16_t *repeatRed) {                         \
        PackEntriesBody(x, y, colour, repeat, count, packedX, packedY, repeatRed);                 \
    }                                                                                              \
    target void name##UnpackEntries(const int16_t *packedX, const int16_t *packedY,                \
                                    const uint16_t *repeatRed, size_t count, int32_t *x,           \
                                    int32_t *y, COLORREF *colour, uint32_t *repeat) {              \
        UnpackEntriesBody(packedX, packedY, repeatRed, count, x, y, colour, repeat);               \
    }                                                                                              \
    target bool name##SineRedRow(const double *columnSines, double rowSine, int32_t side,          \
                                 double alpha, const MultipleOf &multiple, uint8_t *red) {         \
        return SineRedRowBody(columnSines, rowSine, side, alpha, multiple, red);                   \
    }                                                                                              \
    target bool name##SquaresRedRow(int32_t py, int32_t half, int32_t side, double alpha,          \
                                    const MultipleOf &multiple, uint8_t *red) {                    \
        return SquaresRedRowBody(py, half, side, alpha, multiple, red);                            \
    }                                                                                              \
    constexpr RowKernels name{name##Project,       name##ProjectAny, appendCells,                  \
                              name##LookUp,        name##GrowBounds, name##PackEntries,            \
                              name##UnpackEntries, name##SineRedRow, name##SquaresRedRow};

EGG_ROW_KERNELS(kBaseline, , AppendCellsBaseline, ProjectRowBody<false>)
#define EGG_WIDER_ROW_KERNELS(isa, target) \
    EGG_ROW_KERNELS(k##isa, target, AppendCells##isa, EGG_PROJECT_QUICK_##isa)
EGG_EACH_WIDER_ISA(EGG_WIDER_ROW_KERNELS)
#undef EGG_WIDER_ROW_KERNELS
#undef EGG_ROW_KERNELS
#undef EGG_PROJECT_QUICK_Avx2
#undef EGG_PROJECT_QUICK_Avx512
#undef EGG_PROJECT_QUICK_Simd128

}  // namespace

const RowKernels &ActiveKernels() {
    return ForActiveIsa(EGG_ISA_VERSIONS(k));
}

// Turns the index of each entry's first cell into the number of cells it stands for.
void FinishRepeats(Entries &out, uint32_t cells) {
    uint32_t *repeat = out.repeat.data();
    for (size_t k = 0; k + 1 < out.count; ++k)
        repeat[k] = repeat[k + 1] - repeat[k];
    repeat[out.count - 1] = cells - repeat[out.count - 1];
}

// Packs bytes 0 or 1 into bits, 32 to a word; count is a multiple of 32.
void PackBits(const uint8_t *bytes, int32_t count, uint32_t *words) {
#if !defined(__SSE2__)
    for (int32_t i = 0; i < count; i += 32) {
        uint32_t word = 0;
        for (int32_t bit = 0; bit < 32; ++bit)
            word |= uint32_t(bytes[i + bit] != 0) << bit;
        *words++ = word;
    }
#else
    const __m128i zero = _mm_setzero_si128();
    for (int32_t i = 0; i < count; i += 32) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i + 16));
        const uint32_t lowBits = uint32_t(_mm_movemask_epi8(_mm_cmpgt_epi8(low, zero)));
        const uint32_t highBits = uint32_t(_mm_movemask_epi8(_mm_cmpgt_epi8(high, zero)));
        *words++ = lowBits | highBits << 16;
    }
#endif
}

}  // namespace grid
