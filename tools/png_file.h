// Writes a raster image as an 8-bit RGB PNG file.
#pragma once

#include <string>

#include "core/raster.h"

// Writes the image to path atomically: the file appears whole or not at all. Returns an
// empty string on success, otherwise what went wrong.
std::string WritePngFile(const RasterImage &image, const std::string &path);

// Reads an 8-bit RGB or RGBA PNG back into pixels (for tests and comparisons). Returns an
// empty string on success, otherwise what went wrong.
std::string ReadPngFile(const std::string &path, RasterImage &image);
