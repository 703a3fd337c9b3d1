/*
 * Decodes a PNG through libpng into opaque 32-bit pixels, whatever form the file stores them in.
 * ReadPngFile opens and closes the file and builds the image, while DecodeRows drives libpng in
 * between. A libpng error stores its message in a PngError and jumps back into DecodeRows, which
 * frees the decoder and returns false.
 */
#include "tests/support/png_reader.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct PngError {
    char message[256] = "";
};

// libpng requires that an error handler does not return, so this one keeps the text, cut to 255
// characters, and jumps to the setjmp in DecodeRows.
void OnPngError(png_structp png, png_const_charp text) {
    auto *error = static_cast<PngError *>(png_get_error_ptr(png));
    std::snprintf(error->message, sizeof error->message, "%s", text);
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

bool DecodeRows(std::FILE *file, std::vector<Pixel> &pixels, png_uint_32 &width,
                png_uint_32 &height, PngError &error) {
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, OnPngError, OnPngWarning);
    if (png == nullptr) {
        std::snprintf(error.message, sizeof error.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // setjmp gives 0 on the first pass. An error in any later libpng call comes back here with
    // another value, and the decoder is freed.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    // Must follow the conversions above and precede the rows, so that libpng delivers four bytes a
    // pixel, the size of the buffer.
    png_read_update_info(png, info);
    pixels.assign(size_t(width) * height, 0);
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, reinterpret_cast<png_bytep>(pixels.data() + size_t(y) * width), nullptr);
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    for (Pixel &p : pixels) {
        // The filler goes only into images without alpha, so alpha from the file is overwritten
        // here: 0x80123456 becomes 0xFF123456.
        p |= 0xFF000000u;
    }
    return true;
}

}  // namespace

ErrorOr<void> ReadPngFile(const std::string &path, RasterImage &image) {
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return Error(std::strerror(errno));
    }
    std::vector<Pixel> pixels;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    PngError error;
    const bool ok = DecodeRows(file, pixels, width, height, error);
    std::fclose(file);
    if (!ok) {
        return Error(error.message[0] != '\0' ? error.message : "not a PNG file");
    }
    // Reached only after a full decode, so a failed read leaves the caller's image as it was.
    image = RasterImage(int32_t(width), int32_t(height));
    PixelBuffer buffer = image.buffer();
    std::copy(pixels.begin(), pixels.end(), buffer.pixels);
    return {};
}
