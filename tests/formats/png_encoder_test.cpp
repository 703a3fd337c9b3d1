// The PNG writer, read back through libpng's own reader and zlib's own inflater.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "formats/png_file.h"
#include "formats/png_used_colours.h"
#include "tests/support/failure_text.h"
#include "tests/support/png_reader.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadBytes(const fs::path &path) {
    // Stream buffer iterators hand over raw bytes, where formatted reading would skip those that
    // look like white space. A file that cannot be opened gives an empty vector.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t Big32(const uint8_t *at) {
    // PNG stores its numbers with the high byte first, so 00 00 01 2C is 300. The casts come
    // before the shifts because a byte promotes to int, and 0x80 << 24 does not fit one.
    return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3];
}

// Distinct opaque colours that differ in every channel.
Pixel NthColour(int n) {
    // The factor is odd, so no two n below 2^24 give the same value once the product is cut to 24
    // bits. Colour 0 is opaque black, 0xFF000000, and colour 1 is 0xFF00A3C5.
    return 0xFF000000u | (uint32_t(n) * 0xA3C5u & 0xFFFFFFu);
}

// A picture of exactly `colours` colours: each appears first in raster order, then they
// follow a scattered pattern of short and long runs.
RasterImage PictureOfColours(int colours, int32_t width, int32_t height) {
    // The picture needs at least as many pixels as colours, or the last ones never appear.
    RasterImage image(width, height);
    PixelBuffer buffer = image.buffer();
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const int i = y * width + x;
            // With 3 colours, pixels 0 to 2 of the first row take 0, 1, 2. After them x = 3 gives
            // 21 % 3 = 0, x = 4 gives 28 % 3 = 1, and x = 5 gives (35 + 3) % 3 = 2.
            const int n =
                i < colours ? i : int(uint32_t(x * 7 + y * y * 13 + (x / 5) * 3)) % colours;
            buffer.at(x, y) = NthColour(n);
        }
    }
    return image;
}

// The chunks' types and the concatenated IDAT data of a PNG file's bytes.
struct Chunks {
    std::vector<std::string> types;
    // One zlib stream may be split over many IDAT chunks at any byte, so it can only be inflated
    // once their data are joined in file order.
    std::vector<uint8_t> idat;
};

Chunks ChunksOf(const std::vector<uint8_t> &png) {
    Chunks chunks;
    // The first chunk follows the 8-byte signature. Each chunk has 12 bytes besides its data: 4 of
    // length, 4 of type and 4 of checksum.
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = Big32(&png[at]);
        const std::string type(png.begin() + ptrdiff_t(at + 4), png.begin() + ptrdiff_t(at + 8));
        chunks.types.push_back(type);
        const uint8_t *data = &png[at + 8];
        // The checksum covers the type and the data but not the length field, hence the start at
        // at + 4 and the 4 extra bytes.
        EXPECT_EQ(Big32(data + length), uint32_t(crc32(0, &png[at + 4], length + 4))) << type;
        if (type == "IDAT") {
            chunks.idat.insert(chunks.idat.end(), data, data + length);
        }
        at += 12 + length;
    }
    return chunks;
}

class PngWriter : public testing::Test {
protected:
    void SetUp() override {
        // The process number and the test's name keep tests that run at the same time out of each
        // other's folders.
        dir_ = fs::temp_directory_path() /
               ("png-writer-test-" + std::to_string(getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process number can come round again, so a folder left by a run that was ended early is
        // emptied first.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Writes rows to a new file in the test's folder and returns its path.
    fs::path Write(const PngRows &rows, const PngEncoding &encoding, const std::string &name) {
        const fs::path path = dir_ / name;
        // Several tests write the same name again and again; O_TRUNC keeps the tail of a longer
        // earlier file out of the new one.
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_GE(fd, 0) << std::strerror(errno);
        // FailureOf gives an empty text when nothing failed. The checks here are EXPECT because
        // gtest's ASSERT macros return without a value, which a function that returns a path
        // cannot do.
        EXPECT_EQ(FailureOf(WritePngRows(rows, fd, encoding)), "");
        close(fd);
        return path;
    }

    // Checks that the file decodes to the image's pixels, and that its zlib stream inflates
    // whole, check included, to rows of the expected size.
    void ExpectDecodesTo(const fs::path &path, const RasterImage &image, size_t rowBytes) {
        RasterImage back(0, 0);
        // A failed read or a wrong size ends the check here, before the pixels are compared.
        ASSERT_EQ(FailureOf(ReadPngFile(path, back)), "");
        ASSERT_EQ(back.width(), image.width());
        ASSERT_EQ(back.height(), image.height());
        EXPECT_TRUE(back.pixels() == image.pixels());

        const Chunks chunks = ChunksOf(ReadBytes(path));
        // rowBytes counts the filter byte that PNG puts before each row. With one byte to spare, a
        // stream that is one byte too long shows up as a wrong length below; a longer one makes
        // uncompress itself fail.
        std::vector<uint8_t> raw(rowBytes * size_t(image.height()) + 1);
        uLongf rawLength = raw.size();
        ASSERT_EQ(uncompress(raw.data(), &rawLength, chunks.idat.data(), chunks.idat.size()), Z_OK);
        EXPECT_EQ(rawLength, rowBytes * size_t(image.height()));
    }

    fs::path dir_;
};

struct FormatCase {
    int colours;
    // What the encoder is asked for; the two fields after it are what the file's header must then
    // say.
    PngColours format;
    int bitDepth;
    int colourType;  // 3: palette, 2: RGB
};

TEST_F(PngWriter, EveryBitDepthRoundTripsPixelForPixel) {
    // The counts lie on both sides of each limit: 2 colours fit 1 bit, 4 fit 2, 16 fit 4 and 256
    // fit 8. A PNG palette ends at 256 entries, so 257 colours become RGB. The last case asks for
    // RGB although 3 colours would fit a palette.
    const FormatCase cases[] = {
        {1, PngColours::kFewest, 1, 3},   {2, PngColours::kFewest, 1, 3},
        {3, PngColours::kFewest, 2, 3},   {4, PngColours::kFewest, 2, 3},
        {5, PngColours::kFewest, 4, 3},   {16, PngColours::kFewest, 4, 3},
        {17, PngColours::kFewest, 8, 3},  {256, PngColours::kFewest, 8, 3},
        {257, PngColours::kFewest, 8, 2}, {3, PngColours::kRgb, 8, 2},
    };
    // 37 pixels leave a part-filled byte at the end of a row at every depth below 8.
    const int32_t width = 37, height = 23;
    for (const FormatCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.colours << " colours, bit depth " << c.bitDepth);
        const RasterImage image = PictureOfColours(c.colours, width, height);
        const PngRows rows = RowsOf(image, c.format);
        const fs::path path = Write(rows, {}, "p.png");
        const std::vector<uint8_t> bytes = ReadBytes(path);
        // The signature (8 bytes) and the whole IHDR chunk (12 + 13) make 33 bytes, so the two
        // header bytes read next are there.
        ASSERT_GT(bytes.size(), 33u);
        // The IHDR data start at byte 16, after the signature, the length and the type. Width and
        // height take 8 bytes, which puts the bit depth at 24 and the colour type at 25.
        EXPECT_EQ(bytes[24], c.bitDepth);
        EXPECT_EQ(bytes[25], c.colourType);
        EXPECT_EQ(rows.palette.size(), c.colourType == 3 ? size_t(c.colours) : 0u);
        const int bits = c.colourType == 3 ? c.bitDepth : 24;
        // One filter byte and the pixels rounded up to whole bytes: 37 pixels at 2 bits are 74
        // bits, so 10 bytes and a row of 11. At 24 bits a row is 1 + 111 = 112.
        ExpectDecodesTo(path, image, 1 + (size_t(width) * bits + 7) / 8);
    }
}

TEST_F(PngWriter, ColoursAnywhereInALargePictureAreFound) {
    // Large enough to be scanned for colours in slices on several threads; each slice sees
    // only some of the colours.
    const int32_t width = 1024, height = 1100;
    for (const int colours : {3, 5, 300}) {
        SCOPED_TRACE(testing::Message() << colours << " colours");
        RasterImage image(width, height);
        PixelBuffer buffer = image.buffer();
        // Starts at 1 because the pixels left untouched supply the remaining colour.
        for (int n = 1; n < colours; ++n) {
            // Spreads the colours evenly down to the last row: with 3 colours, number 1 goes to
            // row 549 and number 2 to row 1099. A scan that missed a slice would lose a colour.
            const int32_t y = int32_t(int64_t(n) * (height - 1) / (colours - 1));
            buffer.at((n * 37) % width, y) = NthColour(n);
        }
        const PngRows rows = RowsOf(image, PngColours::kFewest);
        EXPECT_EQ(rows.palette.size(), colours <= 256 ? size_t(colours) : 0u);
        // Enough for the three counts above only: 3 colours take 2 bits, 5 take 4, and 300 go out
        // as RGB.
        const int bits = colours <= 4 ? 2 : colours <= 16 ? 4 : 24;
        ExpectDecodesTo(Write(rows, {}, "large.png"), image, 1 + (size_t(width) * bits + 7) / 8);
    }
}

TEST_F(PngWriter, AFixedPaletteIsCutToTheColoursUsedInTheOrderTheyAppear) {
    struct Case {
        int paletteSize;
        // The first index fills the picture; the others appear at one pixel each.
        std::vector<uint8_t> used;
        int32_t width, height;
        int bitDepth;
    };
    const Case cases[] = {
        {3, {0, 2}, 37, 23, 1},
        {3, {1}, 37, 23, 1},
        {3, {0, 1, 2}, 37, 23, 2},
        {3, {2, 0, 1}, 37, 23, 2},  // every colour, met in another order
        {20, {1, 3, 5, 7, 9}, 37, 23, 4},
        {20, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 19}, 37, 23, 8},
        // Large enough to be read in slices on several threads, the last index in its last row.
        {3, {0, 2}, 1024, 1100, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.used.size() << " of " << c.paletteSize);
        std::vector<uint8_t> indices(size_t(c.width) * size_t(c.height), c.used.front());
        for (size_t i = 0; i < c.used.size(); ++i) {
            // Steps back from the last pixel, seven at a time, so a later index in the list is met
            // earlier: {2, 0, 1} is met as 2, 1, 0. The longest list, of 17, reaches back 112
            // pixels, well inside the smallest picture of 851.
            indices[indices.size() - 1 - i * 7] = c.used[i];
        }
        RasterImage image(c.width, c.height);
        std::vector<Pixel> palette;
        for (int n = 0; n < c.paletteSize; ++n) {
            palette.push_back(NthColour(n));
        }
        // The expected picture is coloured through the full palette, so indices that were not
        // renumbered to match the cut palette would decode to wrong colours. Writing straight
        // through relies on rows that follow each other without gaps.
        std::transform(indices.begin(), indices.end(), image.buffer().pixels,
                       [&](uint8_t index) { return palette[index]; });
        const size_t width = size_t(c.width);
        // The callback gives one index per byte, not yet packed to the bit depth. It refers to
        // indices and width, so both must live until the last row has been read.
        const PngRows fixed{c.width, c.height, palette, [&](int32_t y, uint8_t *row) {
                                std::copy_n(&indices[size_t(y) * width], width, row);
                            }};
        const PngRows cut = WithColoursPresent(fixed);
        EXPECT_EQ(cut.palette.size(), c.used.size());
        EXPECT_EQ(cut.palette.front(), palette[c.used.front()]);  // the colour met first
        const fs::path path = Write(cut, {}, "cut.png");
        // The depth follows the colours used and not the palette given: 20 entries would need 8
        // bits, but the 5 in use need 4.
        EXPECT_EQ(ReadBytes(path)[24], c.bitDepth);
        ExpectDecodesTo(path, image, 1 + (width * size_t(c.bitDepth) + 7) / 8);
    }
}

TEST_F(PngWriter, AnIndexedImageGivesTheColoursPresentInTheOrderTheyAppear) {
    struct Dot {
        int32_t x, y;
        uint8_t index;
    };
    struct Case {
        int32_t width, height;  // 1024 x 1100 is scanned in slices on several threads
        std::vector<Dot> dots;  // on black
        // The palette expected, in raster order of first appearance. The dots may be listed in
        // another order: white at row 1000 comes before red at row 10 in the fourth case, yet red
        // has to come first. A red dot on the very first pixel even goes before black.
        std::vector<COLORREF> palette;
    };
    const Case cases[] = {
        {37, 23, {{5, 9, IndexedImage::kRed}}, {COLOUR_BLACK, COLOUR_RED}},
        {1024,
         1100,
         {{5, 600, IndexedImage::kWhite}, {9, 1099, IndexedImage::kRed}},
         {COLOUR_BLACK, COLOUR_WHITE, COLOUR_RED}},
        {1024, 1100, {{1023, 1099, IndexedImage::kRed}}, {COLOUR_BLACK, COLOUR_RED}},
        {1024,
         1100,
         {{0, 1000, IndexedImage::kWhite}, {3, 10, IndexedImage::kRed}},
         {COLOUR_BLACK, COLOUR_RED, COLOUR_WHITE}},
        {1024, 1100, {{0, 0, IndexedImage::kRed}}, {COLOUR_RED, COLOUR_BLACK}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.width << "x" << c.height << ", " << c.dots.size() << " dots at "
                     << c.dots.front().x << "," << c.dots.front().y);
        IndexedImage indexed(c.width, c.height);
        for (const Dot &dot : c.dots) {
            indexed.at(dot.x, dot.y) = dot.index;
        }
        RasterImage image(c.width, c.height);
        for (int32_t y = 0; y < c.height; ++y) {
            for (int32_t x = 0; x < c.width; ++x) {
                image.buffer().at(x, y) = indexed.PixelAt(x, y);
            }
        }
        const PngRows rows = RowsOf(indexed);
        std::vector<Pixel> palette;
        for (const COLORREF colour : c.palette) {
            palette.push_back(PixelFromColour(colour));
        }
        // Compares the order as well as the colours, which a check of the decoded pixels alone
        // would not notice.
        EXPECT_EQ(rows.palette, palette);
        // No case has more than three colours, so 1 or 2 bits are enough.
        const size_t bits = palette.size() <= 2 ? 1 : 2;
        ExpectDecodesTo(Write(rows, {}, "indexed.png"), image,
                        1 + (size_t(c.width) * bits + 7) / 8);
    }
}

TEST_F(PngWriter, BandsOnManyThreadsMakeTheSameFileAsOneThread) {
    const int32_t width = 301, height = 97;
    for (const int colours : {2, 3, 300}) {
        SCOPED_TRACE(testing::Message() << colours << " colours");
        const RasterImage image = PictureOfColours(colours, width, height);
        const PngRows rows = RowsOf(image, PngColours::kFewest);
        const int bits = colours <= 2 ? 1 : colours <= 4 ? 2 : 24;
        const size_t rowBytes = 1 + (size_t(width) * bits + 7) / 8;
        // A band of a row or three: many bands, more than the threads have slots for.
        for (const size_t bandBytes : {size_t(1), 3 * rowBytes}) {
            // The first number is the count of threads. The band size has to be the same in both
            // files, since where the data are divided can change the compressed bytes.
            const fs::path single = Write(rows, {1, bandBytes}, "single.png");
            const fs::path parallel = Write(rows, {5, bandBytes}, "parallel.png");
            ExpectDecodesTo(parallel, image, rowBytes);
            EXPECT_TRUE(ReadBytes(parallel) == ReadBytes(single));
            const Chunks chunks = ChunksOf(ReadBytes(parallel));
            EXPECT_EQ(chunks.types.front(), "IHDR");
            EXPECT_EQ(chunks.types.back(), "IEND");
            // 97 rows in threes make 33 bands, the last of a single row. With a chunk for each
            // band and the header and end chunks, the count is well above 97 / 3 = 32, which a
            // file with all its data in one IDAT would not reach.
            EXPECT_GT(chunks.types.size(), size_t(height / 3));
        }
        // The whole picture in one band, as a small picture is written.
        ExpectDecodesTo(Write(rows, {}, "one-band.png"), image, rowBytes);
    }
}

TEST_F(PngWriter, AFailedWriteGivesTheSystemsReason) {
    struct Case {
        const char *path;
        int flags;
        int errorNumber;
    };
    // Linux fails every write to /dev/full as if the disk were full. /dev/null would accept
    // anything, but a descriptor opened only for reading refuses the write.
    const Case cases[] = {
        {"/dev/full", O_WRONLY, ENOSPC},
        {"/dev/null", O_RDONLY, EBADF},
    };
    const RasterImage image = PictureOfColours(3, 200, 150);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const int fd = open(c.path, c.flags);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(FailureOf(WritePng(image, fd)), std::strerror(c.errorNumber));
        close(fd);
    }
}

TEST_F(PngWriter, AWriteFailingMidPictureStopsTheHelpers) {
    // Far more than a pipe holds, in many bands, so that the helpers are at work when the
    // reader goes away.
    const RasterImage image = PictureOfColours(300, 2000, 1500);
    // By default SIGPIPE would end the whole test program; ignored, it lets the write return
    // EPIPE. The setting stays for the rest of the process.
    signal(SIGPIPE, SIG_IGN);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::thread reader([&] {
        // The reader takes 100000 bytes and then leaves. The write end stays open until after the
        // join, so the compressed picture has to be at least that long for the reader to finish.
        std::vector<char> some(100000);
        for (size_t got = 0; got < some.size();) {
            const ssize_t n = read(ends[0], some.data() + got, some.size() - got);
            if (n <= 0) {
                break;
            }
            got += size_t(n);
        }
        // This is the only read end, so closing it fails the writer's next write, and also wakes
        // one that is waiting on a full pipe.
        close(ends[0]);
    });
    // Four threads and bands of about 16 KB. A row is 1 + 2000 * 3 = 6001 bytes, so the picture
    // comes to some 9 MB and hundreds of bands, and most are still to be done when the reader
    // leaves. The call has to come back with the error and not wait for ever on its helpers.
    EXPECT_EQ(FailureOf(WritePngRows(RowsOf(image, PngColours::kFewest), ends[1], {4, 16384})),
              std::strerror(EPIPE));
    // A std::thread destroyed before it is joined ends the program.
    reader.join();
    close(ends[1]);
}

TEST_F(PngWriter, AnEmptyPictureIsRefused) {
    // One side of zero is enough for the refusal, although the height is 5.
    const RasterImage image(0, 5);
    EXPECT_EQ(FailureOf(WritePng(image, STDOUT_FILENO)),
              "a PNG needs at least one pixel in each direction");
}

}  // namespace
