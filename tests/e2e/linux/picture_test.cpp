// The window's picture leaving it on a real X server, bare and under a window manager, as a
// user takes it: Ctrl+S, a typed path and Enter; Ctrl+C; the context menu's "Copy egg-render
// Command", pasted into a shell. What arrives is compared with egg-render's picture for the
// same settings and client size.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "formats/png_file.h"
#include "tests/e2e/egg_on_x.h"
#include "tests/support/failure_text.h"
#include "tests/support/png_reader.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The settings egg starts with, as its options and egg-render's.
const std::vector<std::string> kSettings = {"--resolution", "450",    "--radius",  "61.5",
                                            "--alpha",      "5.25",   "--modulus", "3",
                                            "--equation",   "squares"};

enum class Desktop { kBare, kOpenbox };

class PictureOnX : public EggOnX, public testing::WithParamInterface<Desktop> {
protected:
    PictureOnX() = default;
    PictureOnX(int screenWidth, int screenHeight) : EggOnX(screenWidth, screenHeight) {}

    std::vector<std::string> ProgramArguments() const override { return kSettings; }

    void SetUp() override {
        if (GetParam() == Desktop::kOpenbox) {
            ASSERT_NO_FATAL_FAILURE(StartWindowManager());
        }
        ASSERT_NO_FATAL_FAILURE(EggOnX::SetUp());
        dir_ = fs::temp_directory_path() / ("egg-e2e-picture-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // openbox, once it manages the screen: it has named its check window on the root.
    void StartWindowManager() {
        windowManager_ = std::make_unique<Process>(std::vector<std::string>{"/usr/bin/openbox"},
                                                   XClientEnvironment(display_));
        ASSERT_TRUE(WaitUntil(10s, [&] {
            const RunResult run =
                RunProcess({"/usr/bin/xprop", "-root", "_NET_SUPPORTING_WM_CHECK"},
                           {{"DISPLAY", display_}}, 10s);
            return run.out.find("window id") != std::string::npos;
        })) << windowManager_->Stderr();
    }

    // A left click on the client area, which does nothing there but give the window the keys.
    void FocusClient() { tool_.Click(window_, 40, menuHeight_ + 40); }

    // Ctrl+S, the path typed over the proposed name, Enter; true once the file is there. It
    // is written after the dialog has gone, and appears whole, by a rename.
    bool SaveWithKeys(const fs::path &path) {
        FocusClient();
        tool_.Key("ctrl+s");
        const std::optional<XWindow> dialog = tool_.FindWindow("^Save Picture$", 10s);
        if (!dialog) {
            ADD_FAILURE() << "no \"Save Picture\" dialog";
            return false;
        }
        // Keys typed before the server gives the dialog the keyboard would go elsewhere.
        if (!WaitUntil(10s, [&] { return FocusedWindow() == *dialog; })) {
            ADD_FAILURE() << "the dialog never got the keyboard";
            return false;
        }
        tool_.Key("ctrl+a");
        tool_.Type(path.string());
        tool_.Key("Return");
        if (WaitUntil(10s, [&] { return fs::exists(path); })) {
            return true;
        }
        // Whether the dialog took the Return, and what else the screen holds.
        ADD_FAILURE() << "no " << path << " after Return; the dialog "
                      << (x_.Grab(*dialog).width() != 0 ? "is still open" : "has closed") << "\n"
                      << egg_->Stderr()
                      << RunProcess({"/usr/bin/xwininfo", "-root", "-tree"},
                                    {{"DISPLAY", display_}}, 10s)
                             .out;
        return false;
    }

    XWindow FocusedWindow() {
        const RunResult run =
            RunProcess({"/usr/bin/xdotool", "getwindowfocus"}, {{"DISPLAY", display_}}, 10s);
        return run.status.exited && run.status.code == 0 ? XWindow(std::stoul(run.out)) : 0;
    }

    RasterImage ClipboardPicture() {
        std::optional<std::string> png;
        WaitUntil(10s, [&] { return (png = Clipboard("image/png")).has_value(); });
        RasterImage picture(0, 0);
        if (!png) {
            ADD_FAILURE() << "no image/png on the clipboard";
            return picture;
        }
        std::ofstream(dir_ / "clipboard.png", std::ios::binary) << *png;
        EXPECT_EQ(FailureOf(ReadPngFile((dir_ / "clipboard.png").string(), picture)), "");
        return picture;
    }

    RasterImage Saved(const fs::path &path) {
        RasterImage picture(0, 0);
        EXPECT_EQ(FailureOf(ReadPngFile(path.string(), picture)), "");
        return picture;
    }

    fs::path dir_;
    std::unique_ptr<Process> windowManager_;
};

// The file is egg-render's of the copied command, byte for byte: its palette PNG.
TEST_P(PictureOnX, CtrlSWritesTheFileTheCopiedCommandWrites) {
    ClickDraw();
    ASSERT_EQ(WaitForEgg(kSettings), "");
    const RasterImage client = GrabClient();
    const fs::path path = dir_ / "drawn.png";
    ASSERT_TRUE(SaveWithKeys(path));
    EXPECT_EQ(Difference(Saved(path), EggRenderPicture(client.width(), client.height(), kSettings)),
              "");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1)
        << "the file alone, no temporary beside it";
    const std::optional<std::string> command = CopyCommandFromTheMenu();
    ASSERT_TRUE(command) << "no text on the clipboard";
    const RunResult run = RunCopiedCommand(*command, dir_);
    ASSERT_TRUE(run.status.exited && run.status.code == 0) << run.err;
    EXPECT_TRUE(FileBytes(path) == FileBytes(dir_ / "egg.png"))
        << "Save's bytes are not egg-render's";
    // Colour type 3: a palette.
    const std::string bytes = FileBytes(path);
    ASSERT_GE(bytes.size(), 26u);
    EXPECT_EQ(int(bytes[25]), 3);
}

// A name ending in .gif gets the GIF egg-render writes for it, byte for byte, not a PNG.
TEST_P(PictureOnX, CtrlSAsGifWritesTheGifTheCopiedCommandWritesForThatName) {
    ClickDraw();
    ASSERT_EQ(WaitForEgg(kSettings), "");
    const fs::path path = dir_ / "drawn.gif";
    ASSERT_TRUE(SaveWithKeys(path));
    const std::optional<std::string> command = CopyCommandFromTheMenu();
    ASSERT_TRUE(command) << "no text on the clipboard";
    const RunResult run = RunCopiedCommand(*command + " --output egg.gif", dir_);
    ASSERT_TRUE(run.status.exited && run.status.code == 0) << run.err;
    EXPECT_EQ(FileBytes(path).substr(0, 6), "GIF89a");
    EXPECT_TRUE(FileBytes(path) == FileBytes(dir_ / "egg.gif")) << "Save's GIF is not egg-render's";
}

TEST_P(PictureOnX, BeforeAnyDrawThePictureIsBlack) {
    const RasterImage client = GrabClient();
    const fs::path path = dir_ / "black.png";
    ASSERT_TRUE(SaveWithKeys(path));
    const RasterImage saved = Saved(path);
    EXPECT_EQ(saved.width(), client.width());
    EXPECT_EQ(saved.height(), client.height());
    EXPECT_TRUE(AllBlack(saved));
}

TEST_P(PictureOnX, CtrlCPutsThePictureOnTheClipboard) {
    ClickDraw();
    ASSERT_EQ(WaitForEgg(kSettings), "");
    const RasterImage client = GrabClient();
    FocusClient();
    tool_.Key("ctrl+c");
    EXPECT_EQ(Difference(ClipboardPicture(),
                         EggRenderPicture(client.width(), client.height(), kSettings)),
              "");
}

TEST_P(PictureOnX, TheCopiedCommandPastedIntoAShellDrawsTheSamePicture) {
    ClickDraw();
    ASSERT_EQ(WaitForEgg(kSettings), "");
    const RasterImage client = GrabClient();
    const std::optional<std::string> command = CopyCommandFromTheMenu();
    ASSERT_TRUE(command) << "no text on the clipboard";
    const std::string size = std::to_string(client.width()) + "x" + std::to_string(client.height());
    EXPECT_EQ(*command,
              "egg-render --resolution 450 --radius 61.5 --alpha 5.25 --modulus 3 "
              "--equation squares --size " +
                  size + " --output egg.png");

    const RunResult run = RunCopiedCommand(*command, dir_);
    ASSERT_TRUE(run.status.exited && run.status.code == 0) << run.err;
    EXPECT_EQ(Difference(Saved(dir_ / "egg.png"), client), "");
}

// Settings changed without a DRAW leave the picture shown, and the command is still its
// command; after a resize wiped it, the command draws what the next DRAW shows.
TEST_P(PictureOnX, TheCopiedCommandDrawsThePictureShownOrElseTheNextDraw) {
    ClickDraw();
    ASSERT_EQ(WaitForEgg(kSettings), "");
    const RasterImage drawn = GrabClient();
    ASSERT_NO_FATAL_FAILURE(SetResolutionAndRadius("300", "40"));
    std::optional<std::string> command = CopyCommandFromTheMenu();
    ASSERT_TRUE(command) << "no text on the clipboard";
    RunResult run = RunCopiedCommand(*command, dir_);
    ASSERT_TRUE(run.status.exited && run.status.code == 0) << run.err;
    EXPECT_EQ(Difference(Saved(dir_ / "egg.png"), drawn), "") << *command;

    ASSERT_TRUE(GrowUntilBlack(41, 23)) << "the client area is not a black one of the new size";
    fs::remove(dir_ / "egg.png");
    command = CopyCommandFromTheMenu(*command);
    ASSERT_TRUE(command) << "no text on the clipboard";
    run = RunCopiedCommand(*command, dir_);
    ASSERT_TRUE(run.status.exited && run.status.code == 0) << run.err;
    const RasterImage next = Saved(dir_ / "egg.png");
    ClickDraw();
    ASSERT_TRUE(WaitUntil(30s, [&] { return Difference(GrabClient(), next).empty(); }))
        << *command << ": " << Difference(GrabClient(), next);
}

TEST_P(PictureOnX, NoneActsWhileADialogIsOpen) {
    ClickMenuItem(1);
    const std::optional<XWindow> parameters = tool_.FindWindow("^Parameters$", 10s);
    ASSERT_TRUE(parameters);
    tool_.Key("ctrl+s");
    tool_.Key("ctrl+c");
    tool_.Key("Escape");
    ASSERT_TRUE(WaitUntil(10s, [&] { return x_.Grab(*parameters).width() == 0; }));
    // The keys were handled in order before the Escape that closed the dialog.
    EXPECT_FALSE(tool_.FindWindow("^Save Picture$", 500ms));
    EXPECT_FALSE(Clipboard("image/png"));
}

// A high-density screen as X11 sets it up: Qt scales the whole window by 2.
class PictureAtScale2 : public PictureOnX {
protected:
    PictureAtScale2() : PictureOnX(2048, 1536) {}

    std::vector<EnvChange> ProgramEnvironment() const override {
        return {{"QT_SCALE_FACTOR", "2"}};
    }
};

// The window doubles and every pixel of the picture is a clean 2x2 block of egg-render's,
// while Save and Copy give the picture at its own size, egg-render's pixel for pixel.
TEST_P(PictureAtScale2, ThePictureDoublesOnScreenWhileSaveAndCopyKeepItsSize) {
    ClickDraw();
    ASSERT_TRUE(WaitUntil(30s, [&] { return tool_.WindowName(window_) == "***** FINISHED *****"; }))
        << "the draw did not finish";
    const RasterImage shown = GrabClient();
    EXPECT_EQ(shown.width(), 2 * 520) << "the default client area, 520 wide, doubled";
    ASSERT_EQ(shown.width() % 2, 0);
    ASSERT_EQ(shown.height() % 2, 0);
    const RasterImage picture = EggRenderPicture(shown.width() / 2, shown.height() / 2, kSettings);
    EXPECT_EQ(Difference(shown, Scaled(picture, 2)), "");

    FocusClient();
    tool_.Key("ctrl+c");
    EXPECT_EQ(Difference(ClipboardPicture(), picture), "");
    const fs::path path = dir_ / "drawn.png";
    ASSERT_TRUE(SaveWithKeys(path));
    EXPECT_EQ(Difference(Saved(path), picture), "");
}

INSTANTIATE_TEST_SUITE_P(Desktops, PictureAtScale2,
                         testing::Values(Desktop::kBare, Desktop::kOpenbox),
                         [](const testing::TestParamInfo<Desktop> &info) {
                             return info.param == Desktop::kBare ? "Bare" : "Openbox";
                         });

INSTANTIATE_TEST_SUITE_P(Desktops, PictureOnX, testing::Values(Desktop::kBare, Desktop::kOpenbox),
                         [](const testing::TestParamInfo<Desktop> &info) {
                             return info.param == Desktop::kBare ? "Bare" : "Openbox";
                         });

}  // namespace
