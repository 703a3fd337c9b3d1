// The egg's three colours as palette indices, the form animations store pictures in.
#pragma once

#include <cstdint>
#include <vector>

#include "core/raster.h"

inline constexpr uint8_t kBlackIndex = 0;
inline constexpr uint8_t kWhiteIndex = 1;
inline constexpr uint8_t kRedIndex = 2;
// The colours of those indices, as 0xRRGGBB.
inline const std::vector<uint32_t> kEggPalette = {0x000000, 0xFFFFFF, 0xFF0000};

// The palette indices of an image drawn in the egg's colours.
void IndexEggColours(const RasterImage &image, std::vector<uint8_t> &indices);
