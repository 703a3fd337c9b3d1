/*
 * Hold narrows a chunk's entries on the thread that computed them and Open widens them on the one
 * that plays them, with packed_ recording which form is held.
 */
#include "core/grid_chunk.h"

#include <algorithm>
#include <utility>

namespace grid {

void GridChunk::Hold(Entries &entries, uint32_t cells, const RowKernels &kernels) {
    // No repeat can exceed the cell count, so this one test keeps them all below kRedBit; an upper
    // bound of 32768 already prevents packing.
    packed_ = cells <= kRedBit - 1 && entries.bounds[0] >= INT16_MIN &&
              entries.bounds[1] <= INT16_MAX && entries.bounds[2] >= INT16_MIN &&
              entries.bounds[3] <= INT16_MAX;
    if (!packed_) {
        // The caller is left with this chunk's previous buffers, whose contents are stale.
        std::swap(unpacked_, entries);
        return;
    }
    count_ = entries.count;
    std::copy_n(entries.bounds, 4, bounds_);
    x_.Reserve(count_);
    y_.Reserve(count_);
    repeatRed_.Reserve(count_);
    kernels.packEntries(entries.x.data(), entries.y.data(), entries.colour.data(),
                        entries.repeat.data(), count_, x_.data(), y_.data(), repeatRed_.data());
}

// The result refers to this chunk or to spare, so it lasts only until that one is refilled.
const Entries &GridChunk::Open(Entries &spare, const RowKernels &kernels) const {
    if (!packed_)
        return unpacked_;
    spare.x.Reserve(count_);
    spare.y.Reserve(count_);
    spare.colour.Reserve(count_);
    spare.repeat.Reserve(count_);
    kernels.unpackEntries(x_.data(), y_.data(), repeatRed_.data(), count_, spare.x.data(),
                          spare.y.data(), spare.colour.data(), spare.repeat.data());
    spare.count = count_;
    std::copy_n(bounds_, 4, spare.bounds);
    return spare;
}

}  // namespace grid
