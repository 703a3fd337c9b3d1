// An image's pixels as the rows the PNG encoder takes: palette indices of the colours
// present, or 8-bit RGB.
#pragma once

#include "core/indexed_image.h"
#include "core/raster.h"
#include "formats/png_encoder.h"

// The pixel format a raster image is written in.
enum class PngColours {
    kFewest,  // a palette of the colours present, at the least bit depth; RGB past 256 colours
    kRgb,     // 8-bit RGB whatever the colours
};

// The image's rows in the given format. The rows read the image, which must outlive them.
PngRows RowsOf(const RasterImage &image, PngColours colours);

// An indexed image's rows, with a palette of the colours present in the order they first
// appear: the same as RowsOf gives for the same pixels in 32 bits. The rows read the image.
PngRows RowsOf(const IndexedImage &image);
