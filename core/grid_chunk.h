// The cells of one chunk of the grid as they travel from the thread that computed them to
// the one that plays them onto the surface. Data moved between cores costs more than it
// takes to compute, so entries whose pixels fit in 16 bits each way and counts in 15, as
// nearly all do, travel packed: 6 bytes each, not 16.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/grid_kernels.h"

namespace grid {

class GridChunk {
public:
    // Where a thread that delivers its own chunk computes it: nothing is packed.
    Entries &Unpacked() {
        packed_ = false;
        return unpacked_;
    }

    // Holds the entries of cells computed cells, packed when they fit, or else by swapping
    // the buffers.
    void Hold(Entries &entries, uint32_t cells, const RowKernels &kernels);

    // The entries held, unpacked into spare when packed.
    const Entries &Open(Entries &spare, const RowKernels &kernels) const;

private:
    Entries unpacked_;
    Buffer<int16_t> x_, y_;
    Buffer<uint16_t> repeatRed_;
    size_t count_ = 0;
    int32_t bounds_[4] = {};
    bool packed_ = false;
};

}  // namespace grid
