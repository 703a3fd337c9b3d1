// egg-render's animations, run as a user runs them: every frame is the still egg-render draws
// for that frame's settings, read back through independent decoders.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/raster.h"
#include "formats/png_file.h"
#include "tests/programs/render_run.h"
#include "tests/support/failure_text.h"
#include "tests/support/gif_decode.h"
#include "tests/support/png_reader.h"

namespace {

// A sweep on the command line, and the option values of its frames, worked out by hand.
struct SweepCase {
    // Goes into SCOPED_TRACE, so a failure inside a loop over the sweeps says which sweep it came
    // from.
    const char *name;
    std::vector<std::string> args;                 // besides --frames, --size and --output
    // The length of this list is also the number passed to --frames, so adding or dropping a row
    // changes the step between the values of the whole sweep.
    std::vector<std::vector<std::string>> frames;  // the options of each frame's still
};

// The GIF tests check a width of 120 and a height of 90 as plain numbers, so a change here has to
// be made there too.
const char *const kSize = "120x90";

// Frame i of n takes from + (to - from) * i / (n - 1), so both ends are hit exactly. With 2:9 over
// four frames the step is 7/3, giving 2, 4.33, 6.67 and 9, and a whole-number option rounds these
// to 2, 4, 7 and 9. Keep a sweep to ten frames at most: the numbered PNG test builds its names
// with two fixed zeros and one digit.
std::vector<SweepCase> SweepCases() {
    return {
        {"alpha",
         {"--alpha", "2:4", "--resolution", "200"},
         {{"--alpha", "2", "--resolution", "200"},
          {"--alpha", "2.5", "--resolution", "200"},
          {"--alpha", "3", "--resolution", "200"},
          {"--alpha", "3.5", "--resolution", "200"},
          {"--alpha", "4", "--resolution", "200"}}},
        {"radius",
         {"--radius", "5:14", "--resolution", "150"},
         {{"--radius", "5", "--resolution", "150"},
          {"--radius", "8", "--resolution", "150"},
          {"--radius", "11", "--resolution", "150"},
          {"--radius", "14", "--resolution", "150"}}},
        {"modulus, rounded",
         {"--modulus", "2:9", "--resolution", "150", "--radius", "10"},
         {{"--modulus", "2", "--resolution", "150", "--radius", "10"},
          {"--modulus", "4", "--resolution", "150", "--radius", "10"},  // 4.33
          {"--modulus", "7", "--resolution", "150", "--radius", "10"},  // 6.67
          {"--modulus", "9", "--resolution", "150", "--radius", "10"}}},
        {"resolution, rounded",
         {"--resolution", "50:300", "--radius", "10"},
         {{"--resolution", "50", "--radius", "10"},
          {"--resolution", "133", "--radius", "10"},  // 133.33
          {"--resolution", "217", "--radius", "10"},  // 216.67
          {"--resolution", "300", "--radius", "10"}}},
        {"alpha, descending, with the squares",
         {"--alpha", "0.75:0.25", "--equation", "squares", "--resolution", "120"},
         {{"--alpha", "0.75", "--equation", "squares", "--resolution", "120"},
          {"--alpha", "0.5", "--equation", "squares", "--resolution", "120"},
          {"--alpha", "0.25", "--equation", "squares", "--resolution", "120"}}},
        {"two at once, a half rounded away from zero",
         {"--radius", "8:12", "--modulus", "3:6", "--resolution", "160"},
         {{"--radius", "8", "--modulus", "3", "--resolution", "160"},
          {"--radius", "10", "--modulus", "5", "--resolution", "160"},  // 4.5
          {"--radius", "12", "--modulus", "6", "--resolution", "160"}}},
        {"nothing swept",
         {"--resolution", "100"},
         {{"--resolution", "100"}, {"--resolution", "100"}, {"--resolution", "100"}}},
    };
}

// Takes a by value, so the options are appended to a copy and the caller's table row stays as it
// was for its next use. The options of b come last.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Both helpers leave the test folder as they found it, which lets the tests compare Files() with
// exactly what the run under test should have left there.
class Animation : public EggRender {
protected:
    // The pixels of egg-render's still PNG with these options.
    std::vector<uint32_t> Still(const std::vector<std::string> &args, const char *size) {
        const Result r = Run(Join(args, {"--size", size, "--output", "still.png"}));
        // An EXPECT, because gtest's ASSERT macros return without a value and so cannot be used in
        // a function that returns one. After a failed run the read below reports a failure as
        // well.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return PngPixels("still.png");
    }
    std::vector<uint32_t> PngPixels(const std::string &name) {
        RasterImage image(0, 0);
        EXPECT_EQ(FailureOf(ReadPngFile(dir_ / name, image)), "") << name;
        // Removed even when the read failed. The name still.png is reused for each still, so a
        // leftover could otherwise be taken for the picture of a later run.
        fs::remove(dir_ / name);
        return image.pixels();
    }
};

// Runs each sweep once as an animation and then once per frame as a still, and compares the
// decoded pixels. The frames are not held against stored pictures, so a change in how the egg is
// drawn shows up here only if the two ways of drawing it differ.
TEST_F(Animation, EveryGifFrameIsTheStillOfItsSettings) {
    for (const SweepCase &c : SweepCases()) {
        SCOPED_TRACE(c.name);
        const std::string frames = std::to_string(c.frames.size());
        const Result r =
            Run(Join(c.args, {"--frames", frames, "--size", kSize, "--output", "a.gif"}));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // With --output given, the run is silent on standard output.
        EXPECT_EQ(r.out, "");
        const Decoded gif = DecodeGif(dir_ / "a.gif");
        EXPECT_EQ(gif.width, 120);
        EXPECT_EQ(gif.height, 90);
        EXPECT_TRUE(gif.loopsForever);
        // Has to be fatal: the loop below indexes the decoded frames by the positions in the
        // table.
        ASSERT_EQ(gif.shown.size(), c.frames.size());
        for (size_t i = 0; i < c.frames.size(); ++i) {
            // Compared inside EXPECT_TRUE rather than with EXPECT_EQ, so that a mismatch prints
            // the frame number and not two lists of 10,800 pixels.
            EXPECT_TRUE(FramePixels(gif, gif.shown[i]) == Still(c.frames[i], kSize))
                << "frame " << i;
            // GIF delays count hundredths of a second, so 4 is 25 frames a second, the rate used
            // when --fps is not given.
            EXPECT_EQ(gif.delays[i], 4);
        }
        fs::remove(dir_ / "a.gif");
    }
    EXPECT_TRUE(Files().empty());
}

// Without --frames a name ending in .gif is one picture as a GIF: the still of its settings.
TEST_F(Animation, WithoutFramesAGifNameGetsAOneFrameGifOfThePicture) {
    const std::vector<std::string> settings = {"--radius", "9", "--equation", "squares"};
    // The second name shows that the extension is matched without regard to case.
    for (const char *name : {"y.gif", "Y.GIF"}) {
        SCOPED_TRACE(name);
        const Result r = Run(Join(settings, {"--size", kSize, "--output", name}));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "");
        const Decoded gif = DecodeGif(dir_ / name);
        EXPECT_EQ(gif.width, 120);
        EXPECT_EQ(gif.height, 90);
        ASSERT_EQ(gif.shown.size(), 1u);
        EXPECT_TRUE(FramePixels(gif, gif.shown[0]) == Still(settings, kSize));
        fs::remove(dir_ / name);
    }
}

struct PictureNameCase {
    // A path relative to the test folder, passed to --output as it stands and looked up under dir_
    // afterwards.
    const char *name;
    const char *refusedExtension;  // null: written as a PNG
};

// The extension chooses the writer: one of a picture format egg-render has no writer for is
// refused before anything is written, not filled with PNG bytes; a name that names no format
// is a PNG, as it always was.
TEST_F(Animation, ThePicturesNameChoosesItsFormatOrIsRefused) {
    // The dot in the folder's name matters: dir.d/picture has to count as a name without an
    // extension, so only the last part of the path may be examined.
    fs::create_directory(dir_ / "dir.d");
    // Only the last extension counts, so x.jpg.part is a PNG, and the leading dot of .hidden
    // starts no extension. X.JPEG expects .jpeg because the message gives the extension in lower
    // case.
    const PictureNameCase cases[] = {
        {"x.png", nullptr},      {"x.PNG", nullptr},      {"noextension", nullptr},
        {".hidden", nullptr},    {"x.out", nullptr},      {"dir.d/picture", nullptr},
        {"x.jpg.part", nullptr}, {"x.jpg", ".jpg"},       {"X.JPEG", ".jpeg"},
        {"x.webp", ".webp"},     {"dir.d/x.bmp", ".bmp"},
    };
    for (const PictureNameCase &c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = Run({"--size", "16x16", "--output", c.name});
        if (c.refusedExtension == nullptr) {
            ASSERT_EQ(r.exitCode, 0) << r.err;
            // The eight bytes are the PNG signature, enough to tell which writer ran without
            // decoding the picture.
            EXPECT_EQ(ReadAll(dir_ / c.name).substr(0, 8), "\x89PNG\r\n\x1a\n");
            fs::remove(dir_ / c.name);
            continue;
        }
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err, std::string("egg-render: --output ") + c.name +
                             ": egg-render writes .png and .gif pictures, not " +
                             c.refusedExtension + "\nTry 'egg-render --help'.\n");
        EXPECT_FALSE(fs::exists(dir_ / c.name));
    }
    // Removes a folder only when it is empty and throws otherwise, so a file left inside dir.d
    // fails the test here. Files() is then checked for the top level.
    fs::remove(dir_ / "dir.d");
    EXPECT_TRUE(Files().empty());
}

TEST_F(Animation, EveryNumberedPngIsTheStillOfItsSettings) {
    for (const SweepCase &c : SweepCases()) {
        SCOPED_TRACE(c.name);
        const std::string frames = std::to_string(c.frames.size());
        const Result r =
            Run(Join(c.args, {"--frames", frames, "--size", kSize, "--output", "egg-%03d.png"}));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // Counted before the first still is made, while the folder holds nothing but the numbered
        // frames. PngPixels removes each one as it is read, so the next sweep starts from an empty
        // folder.
        ASSERT_EQ(Files().size(), c.frames.size());
        for (size_t i = 0; i < c.frames.size(); ++i) {
            // Numbering starts at 0, and %03d pads to three digits: frame 4 is egg-004.png.
            const std::string name = "egg-00" + std::to_string(i) + ".png";
            EXPECT_TRUE(PngPixels(name) == Still(c.frames[i], kSize)) << name;
        }
    }
    EXPECT_TRUE(Files().empty());
}

TEST_F(Animation, NineFramesOfAlphaFromTwoToFour) {
    const Result r =
        Run({"--frames", "9", "--alpha", "2:4", "--size", "200x200", "--output", "a.gif"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Decoded gif = DecodeGif(dir_ / "a.gif");
    ASSERT_EQ(gif.shown.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        std::ostringstream alpha;
        // Nine frames from 2 to 4 are 0.25 apart, a step that binary floating point holds exactly.
        // The stream prints no trailing zeros, so frame 1 asks for 2.25 and frame 4 for 3.
        alpha << 2 + 0.25 * i;
        EXPECT_TRUE(FramePixels(gif, gif.shown[size_t(i)]) ==
                    Still({"--alpha", alpha.str()}, "200x200"))
            << "alpha " << alpha.str();
    }
}

TEST_F(Animation, EqualFramesStoreOnePixelAfterTheFirst) {
    // Without --output the animation goes to egg.gif, and the run says so on standard output.
    const Result r = Run({"--frames", "3", "--resolution", "100", "--size", "60x50"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("egg.gif"), std::string::npos) << r.out;
    const Decoded gif = DecodeGif(dir_ / "egg.gif");
    ASSERT_EQ(gif.stored.size(), 3u);
    EXPECT_EQ(gif.stored[0].Width * gif.stored[0].Height, 60 * 50);
    // Nothing is swept, so frames 1 and 2 change no pixel of frame 0. They are still stored, as
    // one pixel each, and the animation keeps its three frames.
    EXPECT_EQ(gif.stored[1].Width * gif.stored[1].Height, 1);
    EXPECT_EQ(gif.stored[2].Width * gif.stored[2].Height, 1);
    // A GIF colour table holds a power of two entries, so three colours take a table of four. The
    // comparison below leaves the fourth entry out.
    EXPECT_EQ(gif.palette.size(), 4u);
    EXPECT_EQ(std::vector<uint32_t>(gif.palette.begin(), gif.palette.begin() + 3),
              (std::vector<uint32_t>{0x000000, 0xFFFFFF, 0xFF0000}));
}

TEST_F(Animation, FramesPerSecondSetTheDelays) {
    const Result r = Run({"--frames", "6", "--fps", "12", "--resolution", "50", "--size", "20x20",
                          "--output", "a.gif"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // A frame lasts 100/12 = 8.33 hundredths, which a GIF cannot store. The frame ends are rounded
    // instead, to 8, 17, 25, 33, 42 and 50, and the delays are the differences between them.
    // Rounding each delay alone would give 8 six times, 48 in all instead of 50.
    EXPECT_EQ(DecodeGif(dir_ / "a.gif").delays, (std::vector<int>{8, 9, 8, 8, 9, 8}));
}

// A newline at the end of the text adds no empty last line, so the number of lines can be compared
// directly with the rows expected.
std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// "cells 1\nred_cells 2\n..." as "1,2,...".
std::string CountsOfStill(const std::string &stats) {
    std::string counts;
    for (const std::string &line : Lines(stats))
        counts += (counts.empty() ? "" : ",") + line.substr(line.find(' ') + 1);
    return counts;
}

// Checks each row of the table against a separate --stats run with that frame's values.
TEST_F(Animation, StatsAreOneLineAFrameUnderAHeader) {
    struct Case {
        std::vector<std::string> args;                 // besides --frames 3 and --stats
        const char *header;                            // the columns before the counts
        std::vector<std::vector<std::string>> frames;  // each frame's swept values, as options
    };
    // The swept columns have an order of their own, not that of the command line: the first case
    // gives --alpha before --radius, yet radius comes first in the header. The options of each
    // frame follow the header's order, because the expected row is built from them.
    const Case cases[] = {
        {{"--alpha", "2:3", "--radius", "30:20", "--resolution", "300"},
         "frame,radius,alpha",
         {{"--radius", "30", "--alpha", "2"},
          {"--radius", "25", "--alpha", "2.5"},
          {"--radius", "20", "--alpha", "3"}}},
        {{"--resolution", "200:205", "--modulus", "3:4"},
         "frame,resolution,modulus",
         {{"--resolution", "200", "--modulus", "3"},
          {"--resolution", "203", "--modulus", "4"},  // 202.5 and 3.5, away from zero
          {"--resolution", "205", "--modulus", "4"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.header);
        const Result r = Run(Join(c.args, {"--frames", "3", "--stats"}));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::vector<std::string> lines = Lines(r.out);
        ASSERT_EQ(lines.size(), 4u) << r.out;
        EXPECT_EQ(lines[0], std::string(c.header) + ",cells,red_cells,grid_pixels,red_grid_pixels");
        for (size_t i = 0; i < 3; ++i) {
            // Starts with the ranges still in it, which a run without --frames would refuse. The
            // single values appended below override them.
            std::vector<std::string> still = c.args;
            std::string expected = std::to_string(i);
            // Steps over pairs, the option at v and its value at v + 1. Frame 1 of the first case
            // builds "1,25,2.5" and adds --radius 25 --alpha 2.5 to the still's options.
            for (size_t v = 0; v < c.frames[i].size(); v += 2) {
                still.insert(still.end(), {c.frames[i][v], c.frames[i][v + 1]});
                expected += "," + c.frames[i][v + 1];
            }
            still.push_back("--stats");  // the last of each option counts
            EXPECT_EQ(lines[i + 1], expected + "," + CountsOfStill(Run(still).out));
        }
    }
    // With --stats and no --output, neither the animations nor the stills write a picture.
    EXPECT_TRUE(Files().empty());
}

TEST_F(Animation, BadInputIsOneLineAndExitCode2BeforeAnythingIsWritten) {
    struct Case {
        std::vector<std::string> args;
        const char *named;  // what the first line must mention
    };
    // Covers ranges without --frames, bad frame counts, ranges on options that take none,
    // malformed ranges, options that do not go together, and names that do not fit several frames.
    // In the last row the message names a-0.png, the first frame's file, and not the pattern.
    const Case cases[] = {
        {{"--alpha", "2:4", "--output", "a.gif"}, "--frames"},
        {{"--radius", "1:2", "--stats"}, "--frames"},
        {{"--frames", "0", "--output", "a.gif"}, "--frames"},
        {{"--frames", "-3", "--output", "a.gif"}, "--frames"},
        {{"--frames", "2.5", "--output", "a.gif"}, "--frames"},
        {{"--frames", "ten", "--output", "a.gif"}, "--frames"},
        {{"--frames", "3", "--equation", "sine:squares", "--output", "a.gif"}, "--equation"},
        {{"--frames", "3", "--size", "10x10:20x20", "--output", "a.gif"}, "--size"},
        {{"--frames", "3", "--threads", "1:4", "--output", "a.gif"}, "--threads"},
        {{"--frames", "3", "--alpha", "2:", "--output", "a.gif"}, "2:"},
        {{"--frames", "3", "--alpha", ":4", "--output", "a.gif"}, ":4"},
        {{"--frames", "3", "--resolution", "10:2.5", "--output", "a.gif"}, "--resolution"},
        {{"--frames", "3", "--modulus", "2:x", "--output", "a.gif"}, "--modulus"},
        {{"--frames", "3", "--trace", "t.txt"}, "--trace"},
        {{"--frames", "3", "--trace", "-", "--output", "a.gif"}, "--trace"},
        {{"--frames", "3", "--output", "a.bmp"}, "a.bmp"},
        {{"--frames", "3", "--output", "a.png"}, "a.png"},
        {{"--frames", "3", "--output", "a-%d-%d.png"}, "a-%d-%d.png"},
        {{"--frames", "3", "--output", "a-%s.png"}, "a-%s.png"},
        {{"--frames", "3", "--output", "a-%d.gif"}, "a-%d.gif"},
        {{"--frames", "3", "--fps", "0", "--output", "a.gif"}, "--fps"},
        {{"--frames", "3", "--fps", "51", "--output", "a.gif"}, "--fps"},
        {{"--fps", "10", "--output", "a.png"}, "--fps"},
        {{"--frames", "3", "--output", "no-such-dir/a.gif"}, "no-such-dir/a.gif"},
        {{"--frames", "3", "--output", "no-such-dir/a-%d.png"}, "no-such-dir/a-0.png"},
    };
    for (const Case &c : cases) {
        std::string shown;
        for (const std::string &a : c.args)
            shown += a + " ";
        SCOPED_TRACE(shown);
        const Result r = Run(c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.out.empty()) << r.out;
        // If there is no newline, this takes the whole text and leaves the rest empty, which the
        // check of the rest below then fails.
        const std::string first = r.err.substr(0, r.err.find('\n'));
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // the prefix.
        EXPECT_EQ(first.rfind("egg-render: ", 0), 0u) << r.err;
        EXPECT_NE(first.find(c.named), std::string::npos) << r.err;
        const std::string rest = r.err.substr(first.size());
        EXPECT_TRUE(rest == "\n" || rest == "\nTry 'egg-render --help'.\n") << r.err;
        // gtest evaluates the streamed part only when the check fails, so front() is never called
        // on an empty list.
        EXPECT_TRUE(Files().empty()) << "left behind: " << Files().front();
    }
}

TEST_F(Animation, SigtermMidwayLeavesTheOldAnimationWhole) {
    {
        // The block closes the stream, so "old" is on disk before the run starts.
        std::ofstream old(dir_ / "a.gif");
        old << "old";
    }
    // So many frames that the run is still far from its end when the signal arrives.
    const pid_t pid = StartRender(
        {"--frames", "100000", "--alpha", "2:4", "--resolution", "200", "--output", "a.gif"}, dir_);
    // As the target of a signal, a pid of 0 or less means a group of processes or more, so a
    // failed start must end the test here.
    ASSERT_GT(pid, 0);
    // Frames are being written once the temporary holds bytes.
    const bool signalled = SignalOnceWriting(pid, SIGTERM);
    ASSERT_TRUE(signalled) << "the run ended before its temporary was seen";
    EXPECT_EQ(ReadAll(dir_ / "a.gif"), "old");
    // The temporary has to be gone as well, so the run cleans up after SIGTERM before it ends.
    EXPECT_EQ(Files(), std::vector<std::string>{"a.gif"});
}

// The frames are one output: a frame that cannot be written fails the run before any is.
TEST_F(Animation, AFrameThatCannotBeWrittenFailsTheRunBeforeAnyFrameIsWritten) {
    // Frame 0 goes into d0, which is there; frame 1 into d1, which is not.
    fs::create_directories(dir_ / "d0");
    // The number may stand in a folder's name too, so each of the three frames gets a folder of
    // its own.
    const Result r =
        Run({"--frames", "3", "--resolution", "100", "--size", "50x40", "--output", "d%d/egg.png"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err,
              "egg-render: cannot write d1/egg.png: No such file or directory; no frame "
              "was replaced\n");
    EXPECT_EQ(Files(), std::vector<std::string>{"d0"});
    // Frame 0 could have been written, since its folder exists. That d0 is empty shows the failure
    // of frame 1 was found before frame 0 was put in place.
    EXPECT_TRUE(fs::is_empty(dir_ / "d0"));
}

// The progress line depends on how long the run takes: the first run is made slow by a high
// resolution on a single thread, while the second is over too soon to show anything. The second
// also asks for --stats and still expects an empty string, so RunOnTerminal's result does not
// include the table.
TEST(AnimationProgress, ALongAnimationCountsItsFramesOnATerminal) {
    const std::string shown = RunOnTerminal(
        {"--frames", "3", "--plain", "--resolution", "4000", "--threads", "1", "--stats"});
    EXPECT_NE(shown.find("frame 3 of 3"), std::string::npos) << shown;
    EXPECT_EQ(RunOnTerminal({"--frames", "2", "--resolution", "50", "--stats"}), "");
}

}  // namespace
