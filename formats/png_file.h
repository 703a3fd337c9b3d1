// Writes raster and indexed images as PNG.
#pragma once

#include <string>

#include "core/raster.h"
#include "formats/png_raster_rows.h"

// Writes the image onto fd as a PNG, leaving fd open. Returns an empty string on success,
// otherwise what went wrong.
std::string WritePng(const RasterImage &image, int fd, PngColours colours = PngColours::Fewest);

// Writes the indexed image onto fd as a PNG of the colours present, leaving fd open.
std::string WritePng(const IndexedImage &image, int fd);
