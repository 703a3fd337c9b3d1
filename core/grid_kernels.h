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

// The colour, red or white, rides in the top bit of a narrow entry's count.
constexpr uint32_t kRedBit = 0x8000;

using ProjectRow = bool (*)(const double *, const double *, int32_t, double, double, int32_t *,
                            int32_t *);
using AppendCells = void (*)(const int32_t *, const int32_t *, int32_t, uint32_t, Entries &);
using RedRow = bool (*)(const double *, double, int32_t, int32_t, int32_t, double,
                        const MultipleOf &, uint8_t *);

struct RowKernels {
    // Project one row of cells (one phi) to pixels exactly as TurnPoint and ProjectPoint do.
    // The quick form returns false, leaving the row unfinished, when a value does not fit in
    // 32 bits; the other takes any value.
    ProjectRow projectRow, projectRowAnyValue;
    // Appends a row of projected cells to the entries, merging consecutive cells on one pixel;
    // each new entry holds the index of its first cell until FinishRepeats.
    AppendCells appendCells;
    // Looks the colours of n pixels up in the table; a pixel outside it gets 0, and the
    // result says whether there was any.
    bool (*lookUpColours)(const int32_t *, const int32_t *, int32_t, const RedBits &, COLORREF *);
    // Widens bounds (min x, max x, min y, max y) to take in n pixels.
    void (*widenBounds)(const int32_t *, const int32_t *, int32_t, int32_t *);
    // Packs entries whose pixels fit in 16 bits each way and counts in 15 into 16-bit pixels
    // and counts with kRedBit, and back.
    void (*narrowEntries)(const int32_t *, const int32_t *, const COLORREF *, const uint32_t *,
                          size_t, int16_t *, int16_t *, uint16_t *);
    void (*widenEntries)(const int16_t *, const int16_t *, const uint16_t *, size_t, int32_t *,
                         int32_t *, COLORREF *, uint32_t *);
    // Whether each cell of one row of the colour table is red, under either equation.
    RedRow sineRedRow, squaresRedRow;
};

const RowKernels &ActiveKernels();

// Turns the index of each entry's first cell into the number of cells it stands for.
void FinishRepeats(Entries &out, uint32_t cells);

// Packs bytes 0 or 1 into bits, 32 to a word; count is a multiple of 32.
void PackBits(const uint8_t *bytes, int32_t count, uint32_t *words);

}  // namespace grid
