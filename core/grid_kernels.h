// The inner loops of the grid and the buffers they fill. Each loop is built for baseline
// x86-64, AVX2 and AVX-512, and every version gives the same results; ActiveKernels picks the
// one for the active instruction set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/drawing_surface.h"
#include "core/multiple_of.h"

namespace grid {

// One bit a pixel, set for red, over the square [-half, half] in both directions, row by row
// with stride bits to a row.
struct RedBits {
    const uint32_t *words = nullptr;
    int32_t half = 0;
    int32_t side = 0;  // 0 for no table
    int32_t stride = 0;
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

// The colour, red or white, rides in the top bit of a packed entry's count.
constexpr uint32_t kRedBit = 0x8000;

// Projects one row of cells (one phi) to pixels exactly as TurnPoint and ProjectPoint do,
// from the column terms R sin(theta) and R cos(theta) and the row's cos(phi) and sin(phi).
using ProjectRow = bool (*)(const double *rSin, const double *rCos, int32_t n, double cosPhi,
                            double sinPhi, int32_t *px, int32_t *py);
// Appends n projected cells to the entries; first is the index of px[0] among the cells the
// entries stand for.
using AppendCells = void (*)(const int32_t *px, const int32_t *py, int32_t n, uint32_t first,
                             Entries &out);
// Looks the colours of n pixels up in the table; a pixel outside it gets 0, and the result
// says whether there was any.
using LookUpColours = bool (*)(const int32_t *px, const int32_t *py, int32_t n,
                               const RedBits &table, COLORREF *colours);
// Grows bounds (min x, max x, min y, max y) to take in n pixels.
using GrowBounds = void (*)(const int32_t *px, const int32_t *py, int32_t n, int32_t *bounds);
// Packs entries whose pixels fit in 16 bits each way and counts in 15 into 16-bit pixels and
// counts with kRedBit, and unpacks them again.
using PackEntries = void (*)(const int32_t *x, const int32_t *y, const COLORREF *colour,
                             const uint32_t *repeat, size_t count, int16_t *packedX,
                             int16_t *packedY, uint16_t *repeatRed);
using UnpackEntries = void (*)(const int16_t *packedX, const int16_t *packedY,
                               const uint16_t *repeatRed, size_t count, int32_t *x, int32_t *y,
                               COLORREF *colour, uint32_t *repeat);
// Whether each cell of one row of the colour table is red, as bytes 0 or 1; false, leaving
// the row unfinished, when a value does not fit in 32 bits. Under the sine equation from the
// sines of the row's columns and that of its py; under the squares one from py and the
// columns -half to half.
using SineRedRow = bool (*)(const double *columnSines, double rowSine, int32_t side, double alpha,
                            const MultipleOf &multiple, uint8_t *red);
using SquaresRedRow = bool (*)(int32_t py, int32_t half, int32_t side, double alpha,
                               const MultipleOf &multiple, uint8_t *red);

struct RowKernels {
    // The quick form returns false, leaving the row unfinished, when a value does not fit in
    // 32 bits; the other takes any value.
    ProjectRow projectRow, projectRowAnyValue;
    // Merges consecutive cells on one pixel; each new entry holds the index of its first
    // cell until FinishRepeats.
    AppendCells appendCells;
    LookUpColours lookUpColours;
    GrowBounds growBounds;
    PackEntries packEntries;
    UnpackEntries unpackEntries;
    SineRedRow sineRedRow;
    SquaresRedRow squaresRedRow;
};

const RowKernels &ActiveKernels();

// Turns the index of each entry's first cell into the number of cells it stands for.
void FinishRepeats(Entries &out, uint32_t cells);

// Packs bytes 0 or 1 into bits, 32 to a word; count is a multiple of 32.
void PackBits(const uint8_t *bytes, int32_t count, uint32_t *words);

}  // namespace grid
