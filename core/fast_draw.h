// The fast draw: which pixels of a rectangle at least one cell of the grid lands on, decided
// from enclosures of whole blocks of cells rather than by visiting every cell. A cell's colour
// depends only on its pixel, so for a surface that keeps only each pixel's last colour this set
// is the whole picture of the grid.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/cancellation.h"

// Logical pixels from (left, top) to (right, bottom), both included; empty when right < left
// or bottom < top.
struct LogicalRect {
    int32_t left = 0, top = 0, right = -1, bottom = -1;

    bool empty() const { return right < left || bottom < top; }
    bool Contains(int32_t x, int32_t y) const {
        return x >= left && x <= right && y >= top && y <= bottom;
    }
};

// One bit for each pixel of a rectangle.
class PixelSet {
public:
    explicit PixelSet(const LogicalRect &rect);

    const LogicalRect &rect() const { return rect_; }
    bool Contains(int32_t x, int32_t y) const {
        if (!rect_.Contains(x, y))
            return false;
        const size_t bit = Bit(x, y);
        return (bits_[bit / 64] >> (bit % 64) & 1u) != 0;
    }
    // x, y lie in the rectangle. Says whether the pixel is new to the set.
    bool Insert(int32_t x, int32_t y) {
        const size_t bit = Bit(x, y);
        const uint64_t mask = uint64_t(1) << (bit % 64);
        const bool fresh = (bits_[bit / 64] & mask) == 0;
        size_ += fresh;
        bits_[bit / 64] |= mask;
        return fresh;
    }
    // Adds the pixels left + 64 word + b of row y for each bit b set in bits.
    void InsertWord(int32_t y, int32_t word, uint64_t bits) {
        uint64_t &to = bits_[size_t(y - rect_.top) * size_t(stride_) + size_t(word)];
        size_ += size_t(__builtin_popcountll(bits & ~to));
        to |= bits;
    }
    // Whether every pixel from (x0, y0) to (x1, y1), a part of the rectangle, is in the set.
    bool ContainsAll(int32_t x0, int32_t x1, int32_t y0, int32_t y1) const;
    size_t size() const { return size_; }
    // Calls f(x, y) for each pixel of the set, row by row.
    template <typename F>
    void ForEach(F &&f) const {
        for (int32_t y = rect_.top; !rect_.empty() && y <= rect_.bottom; ++y) {
            const uint64_t *row = bits_.data() + size_t(y - rect_.top) * size_t(stride_);
            for (int32_t w = 0; w < stride_; ++w) {
                for (uint64_t word = row[w]; word != 0; word &= word - 1)
                    f(rect_.left + w * 64 + __builtin_ctzll(word), y);
            }
        }
    }

private:
    size_t Bit(int32_t x, int32_t y) const {
        return size_t(y - rect_.top) * size_t(stride_) * 64 + size_t(x - rect_.left);
    }

    LogicalRect rect_;
    int32_t stride_ = 0;  // words a row
    std::vector<uint64_t> bits_;
    size_t size_ = 0;
    size_t area_ = 0;
};

// What the search may spend and on how many threads: work in units of about one cell's
// projection, summed over the threads, and a request to stop. The functions below are called
// on the calling thread only, never on the search's other threads, and never at once: tick
// every few thousand units of the calling thread's work and every few milliseconds while it
// waits for the others. found, when given, is told of the pixels proven hit since it was last
// called, each pixel once, every few thousand units and at the end, so that they can be shown
// while the search goes on; a search that ends early has told only proven pixels.
struct HitSearchLimits {
    uint64_t budget = UINT64_MAX;
    const Cancellation *cancel = nullptr;
    int threads = 1;  // the calling thread and threads - 1 more
    std::function<void()> tick;
    std::function<void(const std::vector<int32_t> &x, const std::vector<int32_t> &y)> found;
    // Told with tick how many cells the proof has accounted for so far: it never falls, and
    // reaches all n^2 once the search ends with the picture.
    std::function<void(uint64_t cells)> decided;
};

// The pixels of rect that at least one cell of the n x n grid of a sphere of this radius lands
// on, each proven by a cell computed with the grid's own arithmetic or by an enclosure of one
// pixel; every other pixel proven to be missed. Nothing when the limits end the search first.
std::optional<PixelSet> FindHitPixels(int32_t n, double radius, const LogicalRect &rect,
                                      const HitSearchLimits &limits = {});

// How much work the last FindHitPixels on this thread did, in the units of its budget.
uint64_t LastHitSearchWork();
