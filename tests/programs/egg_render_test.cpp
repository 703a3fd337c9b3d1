// egg-render run as a user runs it: its outputs, its files and its answers to bad input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/image_surface.h"
#include "core/renderer.h"
#include "formats/png_file.h"
#include "tests/programs/render_run.h"
#include "tests/support/failure_text.h"
#include "tests/support/png_reader.h"

namespace {

// The lines a terminal shows, its "\r\n" line ends read as "\n".
std::string ShownLines(std::string shown) {
    // Works on its own copy, so the caller's text keeps its carriage returns.
    std::erase(shown, '\r');
    return shown;
}

TEST_F(EggRender, StatsOfTheDefaultEgg) {
    const Result r = Run({"--stats"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The default grid is 720 by 720, hence 518400 cells. These counts are exact, so a change to
    // the egg's equation or to how cells map to pixels shows up here.
    EXPECT_EQ(r.out, "cells 518400\nred_cells 312558\ngrid_pixels 108921\nred_grid_pixels 65401\n");
    // With --stats alone the default egg.png is not written.
    EXPECT_TRUE(Files().empty());
}

TEST_F(EggRender, StatsFollowTheOptions) {
    const Result r = Run({"--stats", "--equation", "squares"});
    // Against the default egg only the two red counts move (312558 to 255389, 65401 to 54093). The
    // equation decides the colour of a cell, not where it lands, so cells and grid_pixels stay as
    // they were.
    EXPECT_EQ(r.out, "cells 518400\nred_cells 255389\ngrid_pixels 108921\nred_grid_pixels 54093\n");
    // A negative resolution is not an error: it gives an empty grid, and each count comes out as
    // 0.
    const Result none = Run({"--stats", "--resolution", "-5"});
    EXPECT_EQ(none.out, "cells 0\nred_cells 0\ngrid_pixels 0\nred_grid_pixels 0\n");
}

TEST_F(EggRender, TraceOfTheDefaultEgg) {
    const Result r = Run({"--trace", "-"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream lines(r.out);
    std::vector<std::string> all;
    for (std::string line; std::getline(lines, line);)
        all.push_back(line);
    // 5 opening calls, 1 MoveTo, 720 outline calls, 720 x 720 = 518400 SetPixel calls and the
    // closing caption make 519127. This is an ASSERT because the fixed indexes below would run
    // past the end of a shorter trace.
    ASSERT_EQ(all.size(), 519127u);
    const std::vector<std::string> head = {
        "SetCaption Don't Bother me. I'm Coloring my Egg !!!",
        "GetClientSize 400 400",
        "EraseClientArea",
        "SetWindowOrigin -200 -200",
        "SelectWhitePen",
        "MoveTo 0 -184",
        "LineTo 3 -183",
        "MoveTo 3 -183",
    };
    EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + head.size()), head);
    // Skips the 5 opening calls and the 1 + 720 calls of the outline, so index 726 is the first
    // pixel. The outline therefore has to be complete before the first cell is drawn.
    EXPECT_EQ(all[5 + 1 + 720], "SetPixel 0 -184 0x000000FF");
    EXPECT_EQ(all[5 + 1 + 720 + 1], "SetPixel 0 -183 0x00FFFFFF");
    EXPECT_EQ(all.back(), "SetCaption ***** FINISHED *****");

    // The same trace goes to a file, with the client size given.
    const Result toFile = Run({"--trace", "t.txt", "--size", "400x301", "--resolution", "3"});
    ASSERT_EQ(toFile.exitCode, 0) << toFile.err;
    const std::string trace = ReadAll(dir_ / "t.txt");
    // The origin is minus half the client size, with the odd height rounded toward zero: 301 / 2
    // gives 150. It is searched for, not compared from the start, since the caption call comes
    // first in the trace.
    EXPECT_NE(trace.find("GetClientSize 400 301\nEraseClientArea\nSetWindowOrigin -200 -150\n"),
              std::string::npos);
}

TEST_F(EggRender, PngIsTheRasterPicture) {
    // Each option differs from its default, and the odd width and unequal sides would expose
    // swapped or wrongly halved dimensions.
    const Result r = Run({"--size", "301x220", "--resolution", "300", "--radius", "25.5",
                          "--modulus", "3", "--output", "egg-test.png"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.out.empty());
    RasterImage png(0, 0);
    // An empty failure text means the file was read; without that the size and pixel checks would
    // have nothing to compare.
    ASSERT_EQ(FailureOf(ReadPngFile(dir_ / "egg-test.png", png)), "");

    // These must repeat the options of the run above. The equation and alpha stay at their
    // defaults on both sides.
    EggSettingsRecord settings;
    settings.resolution = 300;
    settings.radius = 25.5;
    settings.modulus = 3;
    ImageSurface expected(301, 220);
    DrawEgg(expected, settings);
    ASSERT_EQ(png.width(), 301);
    ASSERT_EQ(png.height(), 220);
    // Compared inside EXPECT_TRUE, so a mismatch does not print both pixel arrays.
    EXPECT_TRUE(png.pixels() == expected.image().pixels());
    // The named file is the sole one: no default egg.png and no leftover beside it.
    EXPECT_EQ(Files(), std::vector<std::string>{"egg-test.png"});
}

TEST_F(EggRender, StatsBesideAPictureOrATraceChangeNeither) {
    struct Case {
        const char *option;
        const char *name;
    };
    // Each option is run twice into the same directory, under the names alone-... and with-..., so
    // the second run does not overwrite the file it is compared with.
    for (const Case c : {Case{"--output", "egg.png"}, Case{"--trace", "egg.txt"}}) {
        SCOPED_TRACE(c.option);
        const std::string alone = std::string("alone-") + c.name;
        const std::string with = std::string("with-") + c.name;
        ASSERT_EQ(Run({"--resolution", "120", c.option, alone}).exitCode, 0);
        const Result r = Run({"--resolution", "120", c.option, with, "--stats"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // 120 x 120 = 14400 cells, which shows that the statistics really were printed in the run
        // whose file is compared next.
        EXPECT_NE(r.out.find("cells 14400"), std::string::npos) << r.out;
        EXPECT_EQ(ReadAll(dir_ / with), ReadAll(dir_ / alone));
    }
}

TEST_F(EggRender, WritesEggPngByDefaultAndSaysSo) {
    // With no --output the run tells the name it chose on standard output, whereas a run that
    // names its own file prints nothing there.
    const Result r = Run({});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("egg.png"), std::string::npos);
    RasterImage png(0, 0);
    ASSERT_EQ(FailureOf(ReadPngFile(dir_ / "egg.png", png)), "");
    EXPECT_EQ(png.width(), 400);
    EXPECT_EQ(png.height(), 400);
}

// The outline of a huge egg lies far outside the picture: the run ends well within the
// minute that Run allows, since clipped lines cost nothing.
TEST_F(EggRender, HugeRadiusRendersAtOnce) {
    const Result r = Run({"--radius", "1e9", "--output", "x.png"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST_F(EggRender, AcceptsEveryValueTheSettingsCanHold) {
    // The rules differ by option. Spaces around a --modulus are accepted but around a --radius
    // they are refused; 1e999 and -1e-999, beyond a double's range, pass although the word inf
    // does not; 0x0 is a valid size while 0x5 is not. The refused halves are in the bad input test
    // below.
    const std::vector<std::vector<std::string>> accepted = {
        {"--resolution", "-2147483648"},
        {"--resolution", "+0"},
        {"--modulus", "0"},
        {"--modulus", "-1"},
        {"--radius", "1e999"},
        {"--radius", "-1e-999"},
        {"--alpha", "1e300"},
        {"--alpha", "-.5"},
        {"--radius", "150"},
        {"--alpha=2.5"},
        {"--alpha", "1d2"},
        {"--modulus", " 3 "},
        {"--size", "0x0"},
        {"--equation", "sine"},
    };
    // Taken by value, since the loop adds arguments to each case.
    for (std::vector<std::string> args : accepted) {
        // Built before anything is added; afterwards a one-word case such as --alpha=2.5 would be
        // shown with an argument that is not its own.
        const std::string shown = args[0] + (args.size() > 1 ? " " + args[1] : "");
        // A 40 by 40 grid keeps these runs short. The --resolution cases keep their own values,
        // which are zero or below and so have no cells to draw.
        if (args[0] != "--resolution")
            args.insert(args.end(), {"--resolution", "40"});
        args.push_back("--stats");
        const Result r = Run(args);
        EXPECT_EQ(r.exitCode, 0) << shown << ": " << r.err;
    }
}

TEST_F(EggRender, HelpPrintsTheUsage) {
    const Result r = Run({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    // rfind with position 0 can match only at the very start, so this is a test for a prefix; the
    // other tests use it the same way.
    EXPECT_EQ(r.out.rfind("usage: egg-render", 0), 0u);
    EXPECT_TRUE(r.err.empty());
    // Both of its names are in the help.
    EXPECT_NE(r.out.find("\n  -h, --help "), std::string::npos) << r.out;
}

// Asking for the help anywhere on the line gets it, whatever the other arguments' faults.
TEST_F(EggRender, HelpWinsOverEveryOtherFault) {
    // Faults stand both before and after the help option, so reading cannot simply stop at the
    // first bad argument. The --version line shows that help also wins over another option that
    // prints and exits.
    const std::vector<std::vector<std::string>> lines = {
        {"--help", "--foo"},
        {"--foo", "--help"},
        {"--resolution", "abc", "-h"},
        {"--output", "x.jpg", "--help"},
        {"--frames", "2", "--trace", "t.txt", "-h"},
        {"--version", "--help"},
        {"-h"},
    };
    for (const std::vector<std::string> &line : lines) {
        SCOPED_TRACE(line.front() + " ... " + line.back());
        const Result r = Run(line);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out.rfind("usage: egg-render", 0), 0u) << r.out;
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(Files().empty());
    }
}

// A picture on a terminal would fill it with its bytes: every way of sending one there is
// refused before the draw, in one line that says what to do instead. Text outputs still go.
TEST_F(EggRender, APictureIsRefusedOnATerminal) {
    // A GIF's name that leads to the terminal.
    const std::string gif = (dir_ / "on-the-terminal.gif").string();
    // The name ends in .gif, so the refusal has to come from what the link leads to and not from
    // how the name looks.
    fs::create_symlink("/dev/tty", gif);
    const std::vector<std::vector<std::string>> refused = {
        {"--output", "-"},
        {"--output=-", "--resolution", "60"},
        {"--output", "/dev/stdout"},
        {"--output", "/dev/tty"},
        {"--output", gif},
        {"--frames", "2", "--resolution", "30", "--output", gif},
        {"--output", "-", "--stats"},
    };
    for (const std::vector<std::string> &args : refused) {
        SCOPED_TRACE(args.front() + " " + args.back());
        // With both streams on the terminal, the error message arrives in r.out along with
        // anything sent to standard output.
        const Result r = RunOnTerminal(args, OnTheTerminal::kBothStreams);
        EXPECT_EQ(r.exitCode, 2);
        const std::string shown = ShownLines(r.out);
        // Exactly one line end means that the usual "Try 'egg-render --help'." hint does not
        // follow, and that no picture bytes came before the refusal.
        EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 1) << shown;
        EXPECT_EQ(shown.rfind("egg-render: --output ", 0), 0u) << shown;
        EXPECT_NE(shown.find("--output FILE"), std::string::npos) << shown;
        EXPECT_NE(shown.find("> file"), std::string::npos) << shown;
    }
    const Result trace =
        RunOnTerminal({"--trace", "-", "--resolution", "2"}, OnTheTerminal::kBothStreams);
    EXPECT_EQ(trace.exitCode, 0) << trace.out;
    EXPECT_NE(trace.out.find("SetCaption ***** FINISHED *****"), std::string::npos) << trace.out;
}

// A full disk under standard output is a failure, also for what only prints and exits.
TEST(EggRenderFullOutput, WhatCannotBeWrittenIsAFailure) {
    for (const char *args : {"--help", "--version", "--stats --resolution 60"}) {
        SCOPED_TRACE(args);
        // The order of the redirections matters: standard error first takes over the pipe being
        // read, then standard output alone goes to /dev/full, where writes fail for lack of space.
        // Reversed, the message would be lost there too.
        const std::string command =
            std::string("timeout 60 " EGG_RENDER " ") + args + " 2>&1 >/dev/full";
        EXPECT_EQ(ReadCommandOutput(command),
                  "egg-render: cannot write standard output: No space left on device\n");
    }
}

struct BadInput {
    std::vector<std::string> args;
    const char *named;  // what the one-line message must mention
};

TEST_F(EggRender, BadInputIsRejectedWithExitCode2AndNoFile) {
    // The numbers sit just outside the limits: 2147483648 and -2147483649 are one step beyond a
    // 32-bit int, and 16385 is refused as a width and as a height.
    const BadInput cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"--resolution"}, "--resolution"},
        {{"--resolution", ""}, "--resolution"},
        {{"--resolution", "abc"}, "abc"},
        {{"--resolution", "2147483648"}, "2147483648"},
        {{"--resolution", "-2147483649"}, "-2147483649"},
        {{"--resolution", "1.5"}, "1.5"},
        {{"--modulus", "1e3"}, "--modulus"},
        {{"--radius", " 3"}, "--radius"},
        {{"--radius", "3 "}, "--radius"},
        {{"--radius", "abc"}, "--radius"},
        {{"--radius", ""}, "--radius"},
        {{"--radius", "inf"}, "inf"},
        {{"--alpha", "1e"}, "--alpha"},
        {{"--alpha", "0x10"}, "--alpha"},
        {{"--alpha", "2,5"}, "--alpha"},
        {{"--equation", "cubic"}, "cubic"},
        {{"--size", "400"}, "--size"},
        {{"--size", "400x"}, "--size"},
        {{"--size", "-1x5"}, "--size"},
        {{"--size", "16385x10"}, "--size"},
        {{"--size", "10x16385"}, "--size"},
        {{"--size", "0x5"}, "--size"},
        {{"--output", ""}, "--output"},
        {{"--stats=1"}, "--stats takes no value"},
        {{"--plain=yes"}, "--plain takes no value"},
    };
    for (const BadInput &c : cases) {
        std::vector<std::string> args = c.args;
        bool names = false;
        for (const std::string &a : args)
            names |= a == "--output" || a == "--trace";
        // Cases without an output of their own get one, so a wrongly accepted value would leave
        // out.png for the last check to find. After a lone --resolution the next word is then
        // --output, and the message must still mention --resolution.
        if (!names)
            args.insert(args.end(), {"--output", "out.png"});
        const Result r = Run(args);
        SCOPED_TRACE(args[0] + (args.size() > 1 ? " '" + args[1] + "'" : ""));
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.out.empty());
        // One line that names the fault, then the hint.
        const std::string first = r.err.substr(0, r.err.find('\n'));
        EXPECT_EQ(first.rfind("egg-render: ", 0), 0u) << r.err;
        EXPECT_NE(first.find(c.named), std::string::npos) << r.err;
        // The rest begins at the first line end, and comparing it whole rules out further lines.
        // If there were no line end, first would hold all of the text and the rest would be empty,
        // which fails.
        EXPECT_EQ(r.err.substr(first.size()), "\nTry 'egg-render --help'.\n") << r.err;
        // The streamed text is evaluated only when the check fails, that is when the list has a
        // front element.
        EXPECT_TRUE(Files().empty()) << "left behind: " << Files().front();
    }
}

}  // namespace

namespace {

TEST(EggRenderProgress, ALongRenderShowsItsProgressOnATerminal) {
    // 7000 x 7000 is 49 million cells, enough to take a while. This form of the call returns what
    // reached the terminal without standard output: the quick run below prints statistics, yet is
    // expected to show nothing.
    const std::string shown = RunOnTerminal({"--plain", "--resolution", "7000", "--stats"});
    EXPECT_NE(shown.find("%"), std::string::npos) << shown;
    EXPECT_NE(shown.find("done"), std::string::npos) << shown;
    // A quick one shows nothing.
    EXPECT_EQ(RunOnTerminal({"--stats"}), "");
}

// The fast draw plays only the pixels it proves, far fewer than the grid's cells, so its
// progress goes by the cells it has accounted for: a long one does not sit at 0%.
TEST(EggRenderProgress, ALongFastDrawShowsHowFarItHasCome) {
    // The resolution is the largest a 32-bit int holds. Sending the picture to "-" is accepted
    // here because standard output is not the terminal.
    const std::string shown =
        RunOnTerminal({"--radius", "150.0001", "--resolution", "2147483647", "--output", "-"});
    if (shown.empty())
        GTEST_SKIP() << "the draw ended within a second, before any progress is shown";
    // Starts below any percentage, so a display with no match fails the last check just as one
    // stuck at 0% does.
    int most = -1;
    // A named object because the iterators keep a pointer to it while they run. The " *" lets
    // padding through: "egg-render:  42%" yields 42.
    const std::regex percent("egg-render: *([0-9]+)%");
    for (auto m = std::sregex_iterator(shown.begin(), shown.end(), percent);
         m != std::sregex_iterator(); ++m)
        most = std::max(most, std::stoi((*m)[1]));
    EXPECT_GT(most, 0) << shown;
}

}  // namespace
