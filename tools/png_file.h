// Writes a raster image as an 8-bit RGB PNG file.
#pragma once

#include <string>

#include "core/raster.h"

// Writes the image as a PNG to fd, which stays open. Returns an empty string on success,
// otherwise what went wrong (the system's reason when a write failed).
std::string WritePng(const RasterImage &image, int fd);

// Reads an 8-bit RGB or RGBA PNG back into pixels (for tests and comparisons). Returns an
// empty string on success, otherwise what went wrong.
std::string ReadPngFile(const std::string &path, RasterImage &image);
