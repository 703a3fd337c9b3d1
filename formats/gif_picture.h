// A still picture as a GIF: one frame that loops forever, in the palette of the egg's indexed
// image (black, white, red, then any other colour in the order it appears), so that the
// window's pixels of a picture give egg-render's file of it byte for byte.
#pragma once

#include <cstdint>
#include <span>

#include "base/error_or.h"
#include "core/raster.h"

// Writes width x height palette indices, row by row, in the palette's 0xRRGGBB colours onto fd
// (left open); the error says what went wrong.
ErrorOr<void> WriteGif(int32_t width, int32_t height, std::span<const uint32_t> palette,
                       std::span<const uint8_t> indices, int fd);
// Writes the image's pixels; the error also names a picture of more than 256 colours, which a
// GIF cannot hold.
ErrorOr<void> WriteGif(const RasterImage &image, int fd);
