/*
 * Drops unused palette entries in two passes over a row source. The first calls fill for the rows
 * and marks the indices seen; the second is a wrapper that renumbers each row as it is produced.
 * The original fill therefore runs again on writing and must give the same indices.
 */
#include "tools/png_used_colours.h"

#include <array>
#include <utility>
#include <vector>

#include "tools/png_row_slices.h"

PngRows WithColoursPresent(PngRows rows) {
    if (rows.palette.empty() || rows.width <= 0 || rows.height <= 0) {
        return rows;
    }
    const size_t width = size_t(rows.width);
    const size_t slices = RowSlices(width, size_t(rows.height));
    // Flags and scratch row are separate for each slice, so threads write to no common data.
    std::vector<std::array<bool, 256>> used(slices, std::array<bool, 256>{});
    std::vector<std::vector<uint8_t>> scratch(slices, std::vector<uint8_t>(width));
    ScanRowSlices(size_t(rows.height), slices, [&](size_t slice, int32_t y) {
        uint8_t *row = scratch[slice].data();
        rows.fill(y, row);
        for (size_t x = 0; x < width; ++x) {
            used[slice][row[x]] = true;
        }
        return true;
    });

    std::array<uint8_t, 256> renumbered{};
    std::vector<Pixel> palette;
    for (size_t index = 0; index < rows.palette.size(); ++index) {
        for (const auto &slice : used) {
            if (slice[index]) {
                // Palette order is kept: if only entries 1 and 3 are used, they become 0 and 1.
                renumbered[index] = uint8_t(palette.size());
                palette.push_back(rows.palette[index]);
                break;
            }
        }
    }
    // With every entry used the renumbering changes nothing, so the extra step is spared.
    if (palette.size() == rows.palette.size()) {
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
