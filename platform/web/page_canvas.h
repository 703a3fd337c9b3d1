// Pictures as the page's canvas takes them: pixels as R, G, B, A bytes, and the messages that
// put a part of a picture on the canvas.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/raster.h"

// The pixels as the page's canvas takes them: R, G, B, A bytes, appended or on their own.
void AppendRgba(std::vector<uint8_t> &rgba, std::span<const Pixel> pixels);
std::vector<uint8_t> RgbaBytes(std::span<const Pixel> pixels);

// Puts a part of the picture on the page's canvas; a part all of one colour as that colour.
void ShowPicture(const RasterImage &picture, const PixelRect &part, std::optional<Pixel> fill);
