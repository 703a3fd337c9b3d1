#include "tools/png_file.h"

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct PngError {
    char message[256] = "";
};

void OnPngError(png_structp png, png_const_charp text) {
    auto *error = static_cast<PngError *>(png_get_error_ptr(png));
    std::snprintf(error->message, sizeof error->message, "%s", text);
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Where the encoder's bytes go: a file descriptor, and the reason of its first failure.
struct FdSink {
    int fd;
    PngError *error;
};

void WriteToFd(png_structp png, png_bytep data, size_t length) {
    auto *sink = static_cast<FdSink *>(png_get_io_ptr(png));
    while (length > 0) {
        const ssize_t n = write(sink->fd, data, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            std::snprintf(sink->error->message, sizeof sink->error->message, "%s",
                          std::strerror(n < 0 ? errno : EIO));
            png_longjmp(png, 1);
        }
        data += n;
        length -= size_t(n);
    }
}

void FlushNothing(png_structp) {}

// The part of writing that may longjmp; it holds no object with a destructor.
bool EncodeRows(int fd, const RasterImage &image, PngError &error) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, OnPngError, OnPngWarning);
    if (png == nullptr) {
        std::snprintf(error.message, sizeof error.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    FdSink sink{fd, &error};
    png_set_write_fn(png, &sink, WriteToFd, FlushNothing);
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Two colours on black compress well with the fastest settings, which cost a tenth of the
    // default ones.
    png_set_compression_level(png, 1);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_write_info(png, info);
    // Pixels are 0xFFRRGGBB words, that is B, G, R, A bytes in memory on this machine:
    // libpng swaps to RGB and drops the filler byte.
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    const Pixel *row = image.pixels().data();
    for (int32_t y = 0; y < image.height(); ++y, row += image.width()) {
        png_write_row(png, reinterpret_cast<png_const_bytep>(row));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool DecodeRows(std::FILE *file, std::vector<Pixel> &pixels, png_uint_32 &width,
                png_uint_32 &height, PngError &error) {
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, OnPngError, OnPngWarning);
    if (png == nullptr) {
        std::snprintf(error.message, sizeof error.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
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
    png_read_update_info(png, info);
    pixels.assign(size_t(width) * height, 0);
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, reinterpret_cast<png_bytep>(pixels.data() + size_t(y) * width), nullptr);
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    for (Pixel &p : pixels) {
        p |= 0xFF000000u;
    }
    return true;
}

}  // namespace

std::string WritePng(const RasterImage &image, int fd) {
    if (image.width() <= 0 || image.height() <= 0) {
        return "a PNG needs at least one pixel in each direction";
    }
    PngError error;
    if (!EncodeRows(fd, image, error)) {
        return error.message[0] != '\0' ? error.message : "cannot encode the PNG";
    }
    return {};
}

std::string ReadPngFile(const std::string &path, RasterImage &image) {
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return std::strerror(errno);
    }
    std::vector<Pixel> pixels;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    PngError error;
    const bool ok = DecodeRows(file, pixels, width, height, error);
    std::fclose(file);
    if (!ok) {
        return error.message[0] != '\0' ? error.message : "not a PNG file";
    }
    image = RasterImage(int32_t(width), int32_t(height));
    PixelBuffer buffer = image.buffer();
    std::copy(pixels.begin(), pixels.end(), buffer.pixels);
    return {};
}
