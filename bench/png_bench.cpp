// Times the ways of writing egg-render's pictures as PNG side by side: each round runs every
// way once, in turn, so that a change in the machine's load falls on all alike; each way
// reports the median of its rounds, its ratio to this writer on all threads from 32-bit
// pixels, the file's size and the memory it took beyond the picture's.
//
//   egg-png-bench [ROUNDS]
#include <fcntl.h>
#include <libdeflate.h>
#include <malloc.h>
#include <png.h>
#include <spng.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/grid_engine.h"
#include "core/image_surface.h"
#include "core/renderer.h"
#include "core/settings.h"
#include "formats/png_file.h"

namespace {

// A benchmark round that fails measures nothing: it ends the run with the reason.
void Must(ErrorOr<void> result) {
    if (result.is_error()) {
        std::fprintf(stderr, "egg-png-bench: %s\n", result.error().message().c_str());
        std::exit(1);
    }
}

// Packs one index a byte into the PNG's bits a pixel, for the encoders that take packed rows.
void Pack(const std::vector<uint8_t> &indices, int bitDepth, uint8_t *out) {
    // The first pixel goes into the highest bits, as PNG orders them: at 2 bits, indices 1, 2, 3,
    // 0 become 01 10 11 00, or 0x6C. A last byte with too few pixels keeps zeros in its low bits.
    // Each index must be below 2^bitDepth, or its bits run into its neighbour's, and out must hold
    // PackedBytes.
    const int perByte = 8 / bitDepth;
    for (size_t x = 0; x < indices.size(); x += size_t(perByte)) {
        unsigned byte = 0;
        for (int i = 0; i < perByte && x + size_t(i) < indices.size(); ++i) {
            byte |= unsigned(indices[x + size_t(i)]) << (8 - bitDepth * (i + 1));
        }
        *out++ = uint8_t(byte);
    }
}

// The smallest depth PNG allows for the palette: 5 colours already take 4 bits, as there is no
// depth of 3. One index a byte caps the palette at 256 colours.
int BitDepth(const PngRows &rows) {
    const size_t n = rows.palette.size();
    return n <= 2 ? 1 : n <= 4 ? 2 : n <= 16 ? 4 : 8;
}

// Rounds up to whole bytes, because each PNG row starts on a byte: 401 pixels at 2 bits are 802
// bits, hence 101 bytes. The filter byte before each row is not counted.
size_t PackedBytes(const PngRows &rows) {
    return (size_t(rows.width) * size_t(BitDepth(rows)) + 7) / 8;
}

std::vector<png_color> PaletteOf(const PngRows &rows) {
    std::vector<png_color> palette;
    for (Pixel p : rows.palette) {
        // A Pixel holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; the casts drop
        // the rest.
        palette.push_back({uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
    }
    return palette;
}

// libpng requires that its error handler not return; ending the process here spares the writer a
// setjmp.
void OnLibpngError(png_structp, png_const_charp text) {
    std::fprintf(stderr, "libpng: %s\n", text);
    std::exit(1);
}

// libpng on one thread at its fastest level, from 32-bit pixels as RGB or from indices.
void WriteWithLibpng(const RasterImage &image, bool palette, int fd) {
    // The stream owns a duplicate, so fclose flushes and closes that one while the caller's fd
    // stays open for Compare's fstat.
    std::FILE *file = fdopen(dup(fd), "wb");
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnLibpngError, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    const PngRows rows = RowsOf(image, PngColours::kFewest);
    std::vector<png_color> colours = PaletteOf(rows);
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()),
                 palette ? BitDepth(rows) : 8,
                 palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (palette) {
        png_set_PLTE(png, info, colours.data(), int(colours.size()));
    }
    png_set_compression_level(png, 1);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_write_info(png, info);
    if (palette) {
        // libpng packs the one-byte indices down to the header's bit depth itself, so this way
        // needs no call to Pack.
        png_set_packing(png);
        std::vector<uint8_t> row(size_t(image.width()));
        for (int32_t y = 0; y < image.height(); ++y) {
            rows.fill(y, row.data());
            png_write_row(png, row.data());
        }
    } else {
        // On a little-endian machine the pixel 0x00FF8040 lies in memory as 40 80 FF 00. These two
        // settings make libpng drop the fourth byte and swap the others, so that FF 80 40 is
        // written.
        png_set_bgr(png);
        png_set_filler(png, 0, PNG_FILLER_AFTER);
        const Pixel *row = image.pixels().data();
        for (int32_t y = 0; y < image.height(); ++y, row += image.width()) {
            png_write_row(png, reinterpret_cast<png_const_bytep>(row));
        }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// libspng on one thread at its fastest level, a row at a time.
void WriteWithSpng(const RasterImage &image, int fd) {
    const PngRows rows = RowsOf(image, PngColours::kFewest);
    // As in WriteWithLibpng, a duplicate is opened so that closing the stream leaves the caller's
    // fd usable.
    std::FILE *file = fdopen(dup(fd), "wb");
    spng_ctx *ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_png_file(ctx, file);
    spng_ihdr ihdr{};
    ihdr.width = uint32_t(rows.width);
    ihdr.height = uint32_t(rows.height);
    ihdr.bit_depth = uint8_t(BitDepth(rows));
    ihdr.color_type = SPNG_COLOR_TYPE_INDEXED;
    spng_set_ihdr(ctx, &ihdr);
    spng_plte plte{};
    plte.n_entries = uint32_t(rows.palette.size());
    for (size_t i = 0; i < rows.palette.size(); ++i) {
        const Pixel p = rows.palette[i];
        plte.entries[i] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), 255};
    }
    spng_set_plte(ctx, &plte);
    spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, 1);
    spng_set_option(ctx, SPNG_FILTER_CHOICE, SPNG_DISABLE_FILTERING);
    // With the progressive flag and no buffer this only prepares the encoder; the pixels come
    // through spng_encode_row below. SPNG_FMT_PNG means rows in the file's own packed layout,
    // hence Pack, and the finalize flag has the end of the file written after the last row.
    spng_encode_image(ctx, nullptr, 0, SPNG_FMT_PNG,
                      SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
    std::vector<uint8_t> indices(size_t(rows.width));
    std::vector<uint8_t> packed(PackedBytes(rows));
    for (int32_t y = 0; y < rows.height; ++y) {
        rows.fill(y, indices.data());
        Pack(indices, BitDepth(rows), packed.data());
        // The last row answers SPNG_EOI instead of SPNG_OK, so both count as success.
        if (const int error = spng_encode_row(ctx, packed.data(), packed.size());
            error != SPNG_OK && error != SPNG_EOI) {
            std::fprintf(stderr, "spng: %s\n", spng_strerror(error));
            std::exit(1);
        }
    }
    spng_ctx_free(ctx);
    std::fclose(file);
}

// Builds the chunk in one buffer and writes it with one call. The 12 extra bytes are the length,
// the type and the CRC, 4 each; both numbers are big-endian, so a length of 13 is stored as 00 00
// 00 0D. A short write ends the run.
void PutChunk(int fd, const char *type, const uint8_t *data, size_t length) {
    std::vector<uint8_t> chunk(12 + length);
    for (int i = 0; i < 4; ++i) {
        chunk[size_t(i)] = uint8_t(length >> (24 - 8 * i));
    }
    std::copy(type, type + 4, chunk.begin() + 4);
    std::copy(data, data + length, chunk.begin() + 8);
    // The CRC covers the type and the data but not the length, so it starts at byte 4.
    const uLong crc = crc32(0, chunk.data() + 4, uInt(length + 4));
    for (int i = 0; i < 4; ++i) {
        chunk[8 + length + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
    }
    if (write(fd, chunk.data(), chunk.size()) != ssize_t(chunk.size())) {
        std::perror("write");
        std::exit(1);
    }
}

// libdeflate on one thread at its fastest level: it takes the whole image at once.
void WriteWithLibdeflate(const RasterImage &image, int fd) {
    const PngRows rows = RowsOf(image, PngColours::kFewest);
    // Each row starts with a filter byte, which stays at the vector's initial 0, meaning no
    // filter; the pixels are packed from the next byte on. With 101 bytes a row, row 3 starts at
    // 303 and its pixels at 304.
    const size_t rowBytes = 1 + PackedBytes(rows);
    std::vector<uint8_t> raw(rowBytes * size_t(rows.height));
    std::vector<uint8_t> indices(size_t(rows.width));
    for (int32_t y = 0; y < rows.height; ++y) {
        rows.fill(y, indices.data());
        Pack(indices, BitDepth(rows), &raw[size_t(y) * rowBytes + 1]);
    }
    libdeflate_compressor *compressor = libdeflate_alloc_compressor(1);
    // The bound is room enough for whatever the input compresses to, so the call cannot fail for
    // lack of space; the resize then cuts the buffer to the bytes produced.
    std::vector<uint8_t> out(libdeflate_zlib_compress_bound(compressor, raw.size()));
    out.resize(
        libdeflate_zlib_compress(compressor, raw.data(), raw.size(), out.data(), out.size()));
    libdeflate_free_compressor(compressor);

    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (write(fd, kSignature, 8) != 8) {
        std::exit(1);
    }
    uint8_t header[13] = {};
    for (int i = 0; i < 4; ++i) {
        header[i] = uint8_t(uint32_t(rows.width) >> (24 - 8 * i));
        header[4 + i] = uint8_t(uint32_t(rows.height) >> (24 - 8 * i));
    }
    header[8] = uint8_t(BitDepth(rows));
    // Colour type 3 is palette indices, which makes PLTE compulsory and places it before IDAT. The
    // three bytes left at 0 select deflate, the standard filter set and no interlacing.
    header[9] = 3;
    PutChunk(fd, "IHDR", header, 13);
    std::vector<uint8_t> palette;
    for (const png_color &c : PaletteOf(rows)) {
        palette.insert(palette.end(), {c.red, c.green, c.blue});
    }
    PutChunk(fd, "PLTE", palette.data(), palette.size());
    PutChunk(fd, "IDAT", out.data(), out.size());
    PutChunk(fd, "IEND", nullptr, 0);
}

// Finds the line that starts with field and reads its number: for "VmRSS:" a line of "VmRSS:",
// blanks and "5120 kB" gives 5120, as atol skips the blanks and stops at the unit. Without such a
// line the result is 0.
long KibibytesOf(const char *field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) == 0) {
            return std::atol(line.c_str() + std::string(field).size());
        }
    }
    return 0;
}

// One way of writing and its figures over the rounds: seconds gains an entry each round, bytes
// keeps the latest size and extraKib the largest excess.
struct Way {
    Way(const char *n, std::function<void(int fd)> w) : name(n), write(std::move(w)) {}

    const char *name;
    std::function<void(int fd)> write;
    std::vector<double> seconds;
    off_t bytes = 0;
    long extraKib = 0;  // peak resident memory beyond what was resident before
};

// Takes a copy because it sorts. An even count gives the upper of the two middle values, and an
// empty list is not allowed; main keeps the rounds at 1 or more.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The image as one palette index a byte, as a raster that keeps indices feeds the writer.
PngRows IndexRowsOf(const RasterImage &image, std::vector<uint8_t> &indices) {
    PngRows rows = RowsOf(image, PngColours::kFewest);
    const size_t width = size_t(image.width());
    indices.resize(width * size_t(image.height()));
    for (int32_t y = 0; y < image.height(); ++y) {
        rows.fill(y, &indices[size_t(y) * width]);
    }
    // From here the rows are plain copies out of indices. The lambda refers to the caller's
    // vector, which must therefore outlive the returned rows and keep its contents.
    rows.fill = [&indices, width](int32_t y, uint8_t *out) {
        std::copy_n(&indices[size_t(y) * width], width, out);
    };
    return rows;
}

void Compare(const char *title, const RasterImage &image, int rounds) {
    std::vector<uint8_t> indices;
    // Done before the rounds, so the last way's time leaves out turning pixels into indices.
    const PngRows indexRows = IndexRowsOf(image, indices);
    std::vector<Way> ways = {
        {"libpng RGB (the writer before)", [&](int fd) { WriteWithLibpng(image, false, fd); }},
        {"libpng palette", [&](int fd) { WriteWithLibpng(image, true, fd); }},
        {"libspng palette", [&](int fd) { WriteWithSpng(image, fd); }},
        {"libdeflate palette, whole image", [&](int fd) { WriteWithLibdeflate(image, fd); }},
        {"bands, 1 thread",
         [&](int fd) {
             // RowsOf runs inside the timed call here, so finding the palette counts towards this
             // way's time.
             Must(WritePngRows(RowsOf(image, PngColours::kFewest), fd, {1, 0}));
         }},
        {"bands, all threads", [&](int fd) { Must(WritePng(image, fd)); }},
        {"bands, all threads, from indices", [&](int fd) { Must(WritePngRows(indexRows, fd)); }},
    };
    const std::string path = "/tmp/egg-png-bench-" + std::to_string(getpid()) + ".png";
    for (int round = 0; round < rounds; ++round) {
        for (Way &way : ways) {
            // Truncating gives each way an empty file, so the size read afterwards is its own.
            const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            malloc_trim(0);  // so that what another way freed is not counted as reused
            // The temporary stream closes at the end of this statement, so the reset takes effect
            // before VmRSS is read.
            std::ofstream("/proc/self/clear_refs") << "5";  // restarts the peak
            const long before = KibibytesOf("VmRSS:");
            const auto start = std::chrono::steady_clock::now();
            way.write(fd);
            const auto end = std::chrono::steady_clock::now();
            way.extraKib = std::max(way.extraKib, KibibytesOf("VmHWM:") - before);
            struct stat st {};
            fstat(fd, &st);
            way.bytes = st.st_size;
            close(fd);
            way.seconds.push_back(std::chrono::duration<double>(end - start).count());
        }
    }
    unlink(path.c_str());
    // Picks "bands, all threads" by its place, second from the end; adding or moving ways must
    // keep it there or change this index.
    const double ours = Median(ways[ways.size() - 2].seconds);
    std::printf("%s, median of %d rounds, %d threads:\n", title, rounds, DefaultRenderThreads());
    for (const Way &way : ways) {
        const double median = Median(way.seconds);
        std::printf("  %-34s %9.2f ms  %6.1fx  %10lld bytes  %7ld KiB\n", way.name, median * 1e3,
                    median / ours, static_cast<long long>(way.bytes), way.extraKib);
    }
}

// Called for Compare's argument, so the drawing is finished before any way is timed.
RasterImage Render(const EggSettingsRecord &settings, int32_t width, int32_t height) {
    ImageSurface surface(width, height);
    DrawEgg(surface, settings, {.threads = DefaultRenderThreads()});
    return surface.image();
}

}  // namespace

int main(int argc, char **argv) {
    // Text that is not a number reads as 0 and is raised to 1, which Median needs.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    EggSettingsRecord poster;
    poster.radius = 140;
    poster.resolution = 30000;
    // The small picture gets five times the rounds, 35 by default.
    Compare("Default picture, 400x400", Render(EggSettingsRecord{}, 400, 400), rounds * 5);
    Compare("Poster, 16384x16384, radius 140, resolution 30000", Render(poster, 16384, 16384),
            rounds);
    return 0;
}
