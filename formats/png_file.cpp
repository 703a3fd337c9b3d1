/*
 * Adapts each image into rows that borrow its pixels, which WritePngRows reads before returning.
 */
#include "formats/png_file.h"

#include "formats/png_encoder.h"

ErrorOr<void> WritePng(const RasterImage &image, int fd, PngColours colours) {
    return WritePngRows(RowsOf(image, colours), fd);
}

ErrorOr<void> WritePng(const IndexedImage &image, int fd) {
    return WritePngRows(RowsOf(image), fd);
}
