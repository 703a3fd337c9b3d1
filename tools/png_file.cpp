/*
 * Supplies pictures to the PNG writer row by row and decodes PNG files through libpng. Each RowsOf
 * returns a size, an optional palette and a fill function that produces row y on demand; WritePng
 * hands these to WritePngRows. The fill functions read the image in place, so it must outlive the
 * rows. Reading goes the other way: DecodeRows brings the file's format to 32-bit pixels, and
 * ReadPngFile replaces the caller's image only after the whole decode succeeded.
 */
#include "tools/png_file.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// An empty message means that libpng gave no text; ReadPngFile then supplies its own.
struct PngError {
    char message[256] = "";
};

// libpng requires that an error handler never returns. The text is copied first, cut to 255
// characters, then control jumps to the setjmp in DecodeRows.
void OnPngError(png_structp png, png_const_charp text) {
    auto *error = static_cast<PngError *>(png_get_error_ptr(png));
    std::snprintf(error->message, sizeof error->message, "%s", text);
    png_longjmp(png, 1);
}

// Having a handler, even an empty one, keeps libpng from printing warnings to standard error.
void OnPngWarning(png_structp, png_const_charp) {}

// Palette indices are single bytes, hence the limit.
constexpr size_t kMostPaletteColours = 256;

// The distinct colours of the pixels in the order they first appear, or none when there are
// more than a palette holds.
std::vector<Pixel> ColoursPresent(const std::vector<Pixel> &pixels) {
    std::vector<Pixel> present;
    // The same colours as in present, kept in order for the binary search.
    std::vector<Pixel> sorted;
    Pixel last = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        // The test on i matters for a first pixel of value 0, which equals the initial last but
        // has not been recorded yet.
        if (pixels[i] == last && i > 0) {
            continue;
        }
        last = pixels[i];
        const auto at = std::lower_bound(sorted.begin(), sorted.end(), last);
        if (at != sorted.end() && *at == last) {
            continue;
        }
        // Tested before inserting: 256 colours still fit, and the 257th gives up.
        if (sorted.size() == kMostPaletteColours) {
            return {};
        }
        sorted.insert(at, last);
        present.push_back(last);
    }
    return present;
}

// Each colour with its index in the palette, sorted by colour.
std::vector<std::pair<Pixel, uint8_t>> ColourIndex(const std::vector<Pixel> &palette) {
    std::vector<std::pair<Pixel, uint8_t>> indices;
    for (size_t i = 0; i < palette.size(); ++i) {
        indices.emplace_back(palette[i], uint8_t(i));
    }
    // Colours 9, 4 become (4, 1), (9, 0): sorted for lookup, with the palette positions kept.
    std::sort(indices.begin(), indices.end());
    return indices;
}

// Here pixels belongs to the caller, so a jump out of libpng passes over no local object that
// needs destroying.
bool DecodeRows(std::FILE *file, std::vector<Pixel> &pixels, png_uint_32 &width,
                png_uint_32 &height, PngError &error) {
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, OnPngError, OnPngWarning);
    if (png == nullptr) {
        std::snprintf(error.message, sizeof error.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // A later libpng error resumes here with a nonzero result, so this one branch frees both
    // structures for every failure below.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    // These conversions leave four bytes per pixel in the order blue, green, red, alpha, with 0xFF
    // where the file has no alpha. Read as a little-endian word that is 0xAARRGGBB, the layout
    // RowsOf takes apart. They must be requested before png_read_update_info.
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
        // Alpha is overwritten, not blended: 0x00FF0000 becomes 0xFFFF0000.
        p |= 0xFF000000u;
    }
    return true;
}

}  // namespace

PngRows RowsOf(const RasterImage &image, PngColours colours) {
    PngRows rows{image.width(), image.height(), {}, {}};
    const Pixel *pixels = image.pixels().data();
    const size_t width = size_t(image.width());
    std::vector<Pixel> palette;
    if (colours == PngColours::Fewest) {
        palette = ColoursPresent(image.pixels());
    }
    // Empty when RGB was asked for, when there are too many colours, or when the image has no
    // pixels.
    if (palette.empty()) {
        // Three bytes per pixel, so out must hold 3 * width; 0xFF102030 is written as 10 20 30 in
        // hexadecimal.
        rows.fill = [pixels, width](int32_t y, uint8_t *out) {
            const Pixel *row = pixels + size_t(y) * width;
            for (size_t x = 0; x < width; ++x, out += 3) {
                out[0] = uint8_t(row[x] >> 16);
                out[1] = uint8_t(row[x] >> 8);
                out[2] = uint8_t(row[x]);
            }
        };
        return rows;
    }
    // The index table is copied into the function and the run state is local to each call, so
    // calls for different rows share nothing they change.
    rows.fill = [pixels, width, indices = ColourIndex(palette)](int32_t y, uint8_t *out) {
        const Pixel *row = pixels + size_t(y) * width;
        // Pixels come in long runs of one colour: look a colour up only when it changes.
        Pixel last = indices.front().first;
        uint8_t index = indices.front().second;
        for (size_t x = 0; x < width; ++x) {
            if (row[x] != last) {
                last = row[x];
                // Index 0 makes the key no greater than the colour's own entry, so the search
                // lands on it. The palette came from these same pixels, so the entry exists.
                index = std::lower_bound(indices.begin(), indices.end(),
                                         std::pair<Pixel, uint8_t>(last, 0))
                            ->second;
            }
            out[x] = index;
        }
    };
    // Moved only now, because ColourIndex above still had to read it.
    rows.palette = std::move(palette);
    return rows;
}

std::string WritePng(const RasterImage &image, int fd, PngColours colours) {
    return WritePngRows(RowsOf(image, colours), fd);
}

PngRows RowsOf(const IndexedImage &image) {
    // The palette of the colours present, in the order they first appear, as for 32-bit
    // pixels; the scan stops once every colour of the image's palette has turned up.
    const std::vector<Pixel> colours = image.Palette();
    // The file index of each image colour, or -1 until it is seen. With four colours and pixels 2,
    // 2, 0 it becomes 1, -1, 0, -1, and the palette holds colours 2 and 0.
    std::vector<int> toFile(colours.size(), -1);
    std::vector<Pixel> palette;
    for (int32_t y = 0; y < image.height() && palette.size() < colours.size(); ++y) {
        const uint8_t *row = image.row(y);
        for (int32_t x = 0; x < image.width(); ++x) {
            if (toFile[row[x]] < 0) {
                toFile[row[x]] = int(palette.size());
                palette.push_back(colours[row[x]]);
            }
        }
    }
    std::array<uint8_t, 256> map{};
    // Colours never seen map to 0, which no pixel looks up. The image's palette must not exceed
    // the 256 entries of map.
    for (size_t i = 0; i < toFile.size(); ++i)
        map[i] = uint8_t(std::max(toFile[i], 0));
    PngRows rows{image.width(), image.height(), std::move(palette), {}};
    rows.fill = [&image, map](int32_t y, uint8_t *out) {
        const uint8_t *row = image.row(y);
        for (int32_t x = 0; x < image.width(); ++x)
            out[x] = map[row[x]];
    };
    return rows;
}

std::string WritePng(const IndexedImage &image, int fd) {
    return WritePngRows(RowsOf(image), fd);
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
    // The result is kept so that the file is closed on success and failure alike.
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
