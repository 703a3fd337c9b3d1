// Writes raster and indexed images as PNG, and reads PNG files back into raster images.
#pragma once

#include <string>

#include "core/raster.h"
#include "tools/png_raster_rows.h"

// Writes the image onto fd as a PNG, leaving fd open. Returns an empty string on success,
// otherwise what went wrong.
std::string WritePng(const RasterImage &image, int fd, PngColours colours = PngColours::Fewest);

// Writes the indexed image onto fd as a PNG of the colours present, leaving fd open.
std::string WritePng(const IndexedImage &image, int fd);

// Reads a PNG of any colour type and bit depth back into pixels (for tests and comparisons).
// Returns an empty string on success, otherwise what went wrong.
std::string ReadPngFile(const std::string &path, RasterImage &image);
