// Encodes a picture supplied a row at a time as a PNG onto an open file. Bands of rows are
// deflated on several threads and joined into the one zlib stream a PNG holds, and written in
// order as they are done, so memory stays bounded by the bands in flight, not the picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/error_or.h"
#include "core/raster.h"

// The picture to encode, a row at a time.
struct PngRows {
    int32_t width = 0;
    int32_t height = 0;
    // The colours the indices stand for, at most 256; empty when rows are 8-bit RGB. The
    // encoder picks the least bit depth that holds this many indices.
    std::vector<Pixel> palette;
    // Fills row y: one palette index a byte for each pixel, or R, G, B bytes for each pixel
    // when there is no palette. Called from several threads at once, each with its own row.
    std::function<void(int32_t y, uint8_t *row)> fill;
};

// How the rows are compressed; the defaults suit any picture.
struct PngEncoding {
    int threads = 0;       // deflating threads; 0: as many as the picture renders on
    size_t bandBytes = 0;  // a band holds whole rows of at least this many bytes; 0: default
};

// Writes the rows onto fd as a PNG, leaving fd open. The error is the reason (the system's,
// for a failed write).
ErrorOr<void> WritePngRows(const PngRows &rows, int fd, const PngEncoding &encoding = {});
