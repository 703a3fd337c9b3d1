// Reads PNG files back into pixels, so that tests can compare what the programs wrote.
#pragma once

#include <string>

#include "base/error_or.h"
#include "core/raster.h"

// Reads a PNG of any colour type and bit depth back into image; the error says what went wrong.
ErrorOr<void> ReadPngFile(const std::string &path, RasterImage &image);
