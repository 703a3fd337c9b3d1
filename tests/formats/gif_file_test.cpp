// The animated GIF writer, read back through giflib's own decoder.
#include "formats/gif_file.h"

#include "tests/support/failure_text.h"
#include "tests/support/gif_decode.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Pixel values are indexes into this table, so 0 to 2 are valid, and the frames below are made
// modulo 3 to stay within it.
const std::vector<uint32_t> kPalette = {0x000000, 0xFFFFFF, 0xFF0000};

// Gives each test a folder of its own, named by process id and test name, so that tests running
// side by side do not overwrite each other's files.
class GifFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("gif_file_test." + std::to_string(getpid()) + "." +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed may have left a folder of the same name, since process ids come
        // round again.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Writes the frames as an animation and returns its path.
    fs::path Write(int width, int height, const std::vector<Frame> &frames, double fps = 25.0) {
        // Every call writes to the same path and truncates it, so a result has to be decoded
        // before the next call.
        const fs::path path = dir_ / "a.gif";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_GE(fd, 0);
        GifAnimationWriter writer(fd, {width, height, kPalette, fps});
        for (const Frame &frame : frames)
            EXPECT_EQ(FailureOf(writer.AddFrame(frame)), "");
        EXPECT_EQ(FailureOf(writer.Finish()), "");
        ::close(fd);
        return path;
    }

    fs::path dir_;
};

// Rows follow one another, one byte a pixel. The caller's generator moves on, so two calls in a
// row give different frames.
Frame RandomFrame(int width, int height, std::mt19937 &random) {
    Frame frame(size_t(width) * size_t(height));
    for (uint8_t &p : frame)
        p = uint8_t(random() % 3);
    return frame;
}

struct Rect {
    int left, top, width, height;
};

// Each case is a sequence of frames and the rectangle the second frame should store.
struct Sequence {
    const char *name;
    int width;
    int height;
    std::vector<Frame> frames;
    Rect secondStored;
};

std::vector<Sequence> Sequences() {
    // The seed is fixed, and the standard defines what mt19937 yields, so the cases are the same
    // on every run.
    std::mt19937 random(7);
    std::vector<Sequence> cases;
    const int w = 37, h = 23;
    const Frame base = RandomFrame(w, h, random);

    Sequence everything{"all new", w, h, {base, RandomFrame(w, h, random)}, {0, 0, w, h}};
    cases.push_back(everything);

    // Adding 1 modulo 3 changes every pixel it touches. Columns 10 to 15 and rows 5 to 8 differ,
    // which gives left 10, top 5, width 6 and height 4. The third frame puts the old pixels back.
    Frame patch = base;
    for (int y = 5; y < 9; ++y)
        for (int x = 10; x < 16; ++x)
            patch[size_t(y) * w + x] = uint8_t((patch[size_t(y) * w + x] + 1) % 3);
    cases.push_back({"a patch changes", w, h, {base, patch, base}, {10, 5, 6, 4}});

    // Only two pixels differ, but the one rectangle that holds both is the whole picture.
    Frame corners = base;
    corners[0] = uint8_t((corners[0] + 1) % 3);
    corners.back() = uint8_t((corners.back() + 2) % 3);
    cases.push_back({"opposite corners", w, h, {base, corners}, {0, 0, w, h}});

    Frame lastPixel = base;
    lastPixel.back() = uint8_t((lastPixel.back() + 1) % 3);
    cases.push_back({"the last pixel", w, h, {base, lastPixel}, {w - 1, h - 1, 1, 1}});

    // A frame without changes is still expected as an image of one pixel at the top left, so the
    // number of frames stays the same.
    cases.push_back({"no change", w, h, {base, base, base}, {0, 0, 1, 1}});

    Frame column = base;
    for (int y = 0; y < h; ++y)
        column[size_t(y) * w + 3] = uint8_t((column[size_t(y) * w + 3] + 1) % 3);
    cases.push_back({"one column", w, h, {base, column}, {3, 0, 1, h}});

    cases.push_back({"one pixel picture", 1, 1, {{2}, {1}, {1}, {0}}, {0, 0, 1, 1}});
    return cases;
}

TEST_F(GifFileTest, EveryFrameShowsAsWrittenAndStoresOnlyWhatChanged) {
    for (const Sequence &s : Sequences()) {
        SCOPED_TRACE(s.name);
        const Decoded d = DecodeGif(Write(s.width, s.height, s.frames));
        EXPECT_EQ(d.width, s.width);
        EXPECT_EQ(d.height, s.height);
        // Stops here on a wrong count, because the loop below indexes the decoded frames by the
        // written ones.
        ASSERT_EQ(d.shown.size(), s.frames.size());
        for (size_t f = 0; f < s.frames.size(); ++f)
            EXPECT_EQ(d.shown[f], s.frames[f]) << "frame " << f;
        // The first frame has nothing before it to build on, so it must cover the whole picture.
        EXPECT_EQ(d.stored[0].Left, 0);
        EXPECT_EQ(d.stored[0].Top, 0);
        EXPECT_EQ(d.stored[0].Width, s.width);
        EXPECT_EQ(d.stored[0].Height, s.height);
        const GifImageDesc &second = d.stored[1];
        EXPECT_EQ(second.Left, s.secondStored.left);
        EXPECT_EQ(second.Top, s.secondStored.top);
        EXPECT_EQ(second.Width, s.secondStored.width);
        EXPECT_EQ(second.Height, s.secondStored.height);
        // A partial frame shows correctly only if the picture before it stays in place.
        for (int disposal : d.disposals)
            EXPECT_EQ(disposal, DISPOSE_DO_NOT);
    }
}

TEST_F(GifFileTest, HoldsThePaletteInTheFewestBitsAndLoopsForever) {
    const Decoded d = DecodeGif(Write(2, 1, {{0, 2}}));
    EXPECT_EQ(d.paletteBits, 2);
    ASSERT_EQ(d.palette.size(), 4u);
    // Two bits make a table of four, so the last entry is padding and is left out of the
    // comparison.
    EXPECT_EQ(std::vector<uint32_t>(d.palette.begin(), d.palette.begin() + 3), kPalette);
    EXPECT_TRUE(d.loopsForever);
    ASSERT_EQ(d.shown.size(), 1u);
    EXPECT_EQ(d.shown[0], (Frame{0, 2}));
}

// Delays are whole hundredths of a second. Rounding the running total instead of each delay stops
// the error from building up: at 30 frames a second the totals are 3, 7, 10, 13, 17 and 20.
TEST_F(GifFileTest, DelaysKeepTheFrameRateOnAverage) {
    struct Case {
        double fps;
        std::vector<int> delays;
    };
    const Case cases[] = {
        {25.0, {4, 4, 4, 4, 4, 4}},
        {12.0, {8, 9, 8, 8, 9, 8}},  // 8.33 each: 8, 17, 25, 33, 42, 50 in all
        {30.0, {3, 4, 3, 3, 4, 3}},
        {0.5, {200, 200, 200, 200, 200, 200}},
        {50.0, {2, 2, 2, 2, 2, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fps);
        // Six equal frames must still give six delays, so unchanged frames may not be merged.
        const Decoded d = DecodeGif(Write(1, 1, std::vector<Frame>(6, Frame{1}), c.fps));
        EXPECT_EQ(d.delays, c.delays);
    }
}

TEST_F(GifFileTest, BytesReachTheFileBeforeTheLastFrame) {
    // Frames that do not compress: the file grows as they come, not all at the end.
    std::mt19937 random(3);
    const fs::path path = dir_ / "stream.gif";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    {
        GifAnimationWriter writer(fd, {512, 512, kPalette, 25.0});
        for (int f = 0; f < 4; ++f)
            ASSERT_EQ(FailureOf(writer.AddFrame(RandomFrame(512, 512, random))), "");
        // A random pixel of three values carries about 1.58 bits, so a frame of 262144 pixels
        // needs some 52000 bytes and four need over 200000. More than 65536 must therefore be in
        // the file before Finish.
        EXPECT_GT(fs::file_size(path), 65536u);
        EXPECT_EQ(FailureOf(writer.Finish()), "");
    }
    ::close(fd);
    EXPECT_EQ(DecodeGif(path).shown.size(), 4u);
}

TEST_F(GifFileTest, AWriteFailureIsReportedWithTheSystemsReason) {
    std::mt19937 random(5);
    // Linux fails every write to this device with ENOSPC, as a full disk would.
    const int fd = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(fd, 0);
    std::string error;
    {
        GifAnimationWriter writer(fd, {64, 64, kPalette, 25.0});
        // Output may be buffered, so the failure can come at a later frame or only in Finish; the
        // loop stops at the first one to keep its text.
        for (int f = 0; f < 4 && error.empty(); ++f)
            error = FailureOf(writer.AddFrame(RandomFrame(64, 64, random)));
        if (error.empty())
            error = FailureOf(writer.Finish());
        EXPECT_EQ(FailureOf(writer.Finish()), error);  // a failed writer stays failed
    }
    ::close(fd);
    EXPECT_EQ(error, std::strerror(ENOSPC));
}

TEST_F(GifFileTest, RefusesWhatAGifCannotHold) {
    struct Case {
        const char *name;
        GifAnimationShape shape;
        size_t frameBytes;
    };
    // Each case breaks one rule. The frame size matches the shape in all but the last, so the
    // shape alone is at fault there; 65536 is one more than the 16 bits of a GIF height can hold.
    const Case cases[] = {
        {"no width", {0, 4, kPalette, 25.0}, 0},
        {"too tall", {1, 65536, kPalette, 25.0}, 65536},
        {"no colours", {2, 2, {}, 25.0}, 4},
        {"no frame rate", {2, 2, kPalette, 0.0}, 4},
        {"frame of the wrong size", {2, 2, kPalette, 25.0}, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir_ / "refused.gif";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        {
            GifAnimationWriter writer(fd, c.shape);
            // The constructor returns nothing to check, so a bad shape has to show in the first
            // call, and Finish must fail after it too.
            EXPECT_NE(FailureOf(writer.AddFrame(Frame(c.frameBytes, 0))), "");
            EXPECT_NE(FailureOf(writer.Finish()), "");
        }
        ::close(fd);
    }
}

}  // namespace
