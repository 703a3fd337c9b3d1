// Writes raster and indexed images as PNG.
#pragma once

#include "base/error_or.h"
#include "core/raster.h"
#include "formats/png_raster_rows.h"

// Writes the image onto fd as a PNG, leaving fd open; the error says what went wrong.
ErrorOr<void> WritePng(const RasterImage &image, int fd, PngColours colours = PngColours::kFewest);

// Writes the indexed image onto fd as a PNG of the colours present, leaving fd open.
ErrorOr<void> WritePng(const IndexedImage &image, int fd);
