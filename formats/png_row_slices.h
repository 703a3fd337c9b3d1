// A pass over every row of a picture, cut into slices of rows that threads of their own scan:
// for the passes that look at each pixel once before a picture is encoded.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "base/joining_thread.h"
#include "os/cpus.h"

// How many slices a pass over width x height pixels takes: one below the size at which
// starting threads costs more than it saves.
inline size_t RowSlices(size_t width, size_t height) {
    constexpr size_t kPixelsForThreads = size_t(1) << 20;
    if (width * height < kPixelsForThreads) {
        return 1;
    }
    return std::clamp<size_t>(size_t(UsableCpuCount()), 1, height);
}

// Calls scan(slice, y) for the rows y of each slice in order, until it returns false; slice 0
// on this thread. Slices are consecutive and cover rows [0, height).
template <typename Scan>
void ScanRowSlices(size_t height, size_t slices, Scan scan) {
    auto run = [&](size_t slice) {
        for (size_t y = height * slice / slices; y < height * (slice + 1) / slices; ++y) {
            if (!scan(slice, int32_t(y))) {
                return;
            }
        }
    };
    std::vector<JoiningThread> helpers;
    for (size_t slice = 1; slice < slices; ++slice) {
        helpers.emplace_back(run, slice);
    }
    run(0);
}
