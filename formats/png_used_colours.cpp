#include "formats/png_used_colours.h"

#include <array>
#include <utility>
#include <vector>

#include "formats/png_row_slices.h"

namespace {

// The indices that some rows hold, in the order they first appear.
struct FirstSeen {
    std::array<bool, 256> seen{};
    std::vector<uint8_t> order;
    std::vector<uint8_t> row;

    void Add(const uint8_t *indices, size_t count) {
        for (size_t x = 0; x < count; ++x) {
            if (!seen[indices[x]]) {
                seen[indices[x]] = true;
                order.push_back(indices[x]);
            }
        }
    }
};

}  // namespace

PngRows WithColoursPresent(PngRows rows) {
    if (rows.palette.empty() || rows.width <= 0 || rows.height <= 0) {
        return rows;
    }
    // Each slice stops once it has seen every colour; merged in slice order, the colours come
    // in the order one scan of all rows would meet them.
    const size_t width = size_t(rows.width);
    const size_t slices = RowSlices(width, size_t(rows.height));
    std::vector<FirstSeen> found(slices);
    ScanRowSlices(size_t(rows.height), slices, [&](size_t slice, int32_t y) {
        FirstSeen &f = found[slice];
        f.row.resize(width);
        rows.fill(y, f.row.data());
        f.Add(f.row.data(), width);
        return f.order.size() < rows.palette.size();
    });

    std::array<bool, 256> placed{};
    std::array<uint8_t, 256> renumbered{};
    std::vector<Pixel> palette;
    bool reordered = false;
    for (const FirstSeen &f : found) {
        for (const uint8_t index : f.order) {
            if (index < rows.palette.size() && !placed[index]) {
                placed[index] = true;
                reordered |= index != palette.size();
                renumbered[index] = uint8_t(palette.size());
                palette.push_back(rows.palette[index]);
            }
        }
    }
    if (!reordered && palette.size() == rows.palette.size()) {
        return rows;
    }
    rows.palette = std::move(palette);
    rows.fill = [fill = std::move(rows.fill), renumbered, width](int32_t y, uint8_t *out) {
        fill(y, out);
        for (size_t x = 0; x < width; ++x) {
            out[x] = renumbered[out[x]];
        }
    };
    return rows;
}
