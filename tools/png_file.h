// Writes a raster image as a PNG, and reads PNG files back into raster images.
#pragma once

#include <string>

#include "core/indexed_image.h"
#include "core/raster.h"
#include "tools/png_raster_rows.h"

// Writes the image onto fd as a PNG, leaving fd open. Returns an empty string on success,
// otherwise what went wrong.
std::string WritePng(const RasterImage &image, int fd, PngColours colours = PngColours::Fewest);

// An indexed image's rows, with a palette of the colours present in the order they first
// appear, as RowsOf gives for the same pixels; and the image written onto fd so.
PngRows RowsOf(const IndexedImage &image);
std::string WritePng(const IndexedImage &image, int fd);

// Reads a PNG of any colour type and bit depth back into pixels (for tests and comparisons).
// Returns an empty string on success, otherwise what went wrong.
std::string ReadPngFile(const std::string &path, RasterImage &image);
