// The egg's colours in the order of the indexed image's indices, for the files that store
// pictures as palette indices.
#pragma once

#include <cstdint>
#include <vector>

#include "core/indexed_image.h"

// 0xRRGGBB for IndexedImage::kBlack, kWhite and kRed.
inline const std::vector<uint32_t> kEggPalette = {0x000000, 0xFFFFFF, 0xFF0000};
static_assert(IndexedImage::kBlack == 0 && IndexedImage::kWhite == 1 && IndexedImage::kRed == 2);

// The indices of an image, row after row.
inline std::vector<uint8_t> IndicesOf(const IndexedImage &image) {
    const uint8_t *first = image.row(0);
    return std::vector<uint8_t>(first, first + size_t(image.width()) * size_t(image.height()));
}
