// Reads PNG files back into pixels, so that tests can compare what the programs wrote.
#pragma once

#include <string>

#include "core/raster.h"

// Reads a PNG of any colour type and bit depth back into pixels (for tests and comparisons).
// Returns an empty string on success, otherwise what went wrong.
std::string ReadPngFile(const std::string &path, RasterImage &image);
