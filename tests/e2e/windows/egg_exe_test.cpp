// egg.exe, the Windows build of the window, under Wine on the X desktop the suite shares
// (wine_desktop.sh): drawn, typed into and closed as a user would, and its client area held
// against the native egg-render's picture of the same size.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/win_types.h"
#include "res/resource_ids.h"
#include "tests/e2e/egg_on_x.h"
#include "tests/e2e/terminal_run.h"
#include "tests/support/failure_text.h"
#include "tests/support/png_reader.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char *kTitle = "Orbelin's Egg by Quellbrook";
constexpr const char *kBusy = "Don't Bother me. I'm Coloring my Egg !!!";
constexpr const char *kFinished = "***** FINISHED *****";

constexpr const char *kNegativeNumber = "Orbelin's Gonna Sit on You For Entering a Negative Number";
constexpr const char *kEggTooSmall = "That Egg is too Small for Orbelin";
constexpr const char *kModulusBelowTwo =
    "Orbelin's Giving You 30 Lashes with his Trunk for entering a modulus less than 2";

// The folder wine_desktop.sh set up for the suite: its display and its prefix.
std::string DesktopFolder() {
    const char *folder = std::getenv("EGG_WINE_DESKTOP");
    return folder != nullptr ? folder : "";
}

std::string DesktopDisplay() {
    std::ifstream file(DesktopFolder() + "/display");
    std::string display;
    std::getline(file, display);
    return display;
}

class EggExe : public EggOnX {
protected:
    EggExe() : EggOnX(DesktopDisplay()) {}

    void SetUp() override {
        ASSERT_FALSE(display_.empty()) << "no Wine desktop in EGG_WINE_DESKTOP";
        EggOnX::SetUp();
    }

    std::vector<std::string> ProgramCommand() const override {
        std::vector<std::string> argv{EGG_WINE, EGG_EXE};
        for (const std::string &argument : ProgramArguments())
            argv.push_back(argument);
        return argv;
    }
    std::vector<EnvChange> ProgramEnvironment() const override {
        return {{"WINEPREFIX", DesktopFolder() + "/prefix"},
                {"WINEDEBUG", "-all"},
                {"WINEDLLOVERRIDES", "mscoree,mshtml="}};
    }
    // The system's edit control knows no Ctrl+A.
    const char *SelectAllKeys() const override { return "End shift+Home"; }
    // Up from no chosen item goes to the last, "Copy egg-render Command".
    std::vector<const char *> CopyCommandMenuKeys() const override { return {"Up"}; }

    // The close request a window manager sends, and the exit code it ends with.
    void ExpectCloseRequestEndsWithZero() {
        x_.SendCloseRequest(window_);
        ExpectEndsWithZero(60s, "the close request");
    }

    // The caption and the texts of a window's controls, as the system holds them: read by a
    // Windows tool of the tests' own on the same desktop.
    std::string WindowTexts(const char *caption) {
        std::vector<EnvChange> env = ProgramEnvironment();
        env.push_back({"DISPLAY", display_});
        const RunResult run = RunProcess({EGG_WINE, WINDOW_TEXTS_EXE, caption}, env, 60s);
        EXPECT_TRUE(run.status.exited && run.status.code == 0)
            << "no window \"" << caption << "\" to read: " << run.err;
        return run.out;
    }

    // Asks the main window to close as another program would, with WM_CLOSE or the close
    // box's system command; returns once the window has handled it.
    void SendClose(bool systemCommand) {
        std::vector<EnvChange> env = ProgramEnvironment();
        env.push_back({"DISPLAY", display_});
        std::vector<std::string> argv{EGG_WINE, SEND_CLOSE_EXE, kTitle};
        if (systemCommand)
            argv.push_back("syscommand");
        const RunResult run = RunProcess(argv, env, 60s);
        EXPECT_TRUE(run.status.exited && run.status.code == 0)
            << "no main window that took the close request: " << run.err;
    }
};

TEST_F(EggExe, DrawShowsEggRenderPictureAndCloseRequestEndsWithZero) {
    EXPECT_EQ(tool_.WindowName(window_), kTitle);
    EXPECT_TRUE(AllBlack(GrabClient()));
    ClickDraw();
    EXPECT_TRUE(WaitUntil(60s, [&] { return tool_.WindowName(window_) == kFinished; }))
        << "the caption never said the draw had finished";
    const RasterImage after = GrabClient();
    EXPECT_GE(after.width(), 413);
    EXPECT_GE(after.height(), 413);
    EXPECT_EQ(Difference(after, EggRenderPicture(after.width(), after.height())), "");
    ExpectCloseRequestEndsWithZero();
}

// The class redraws on every change of width or height: the picture goes black, and the next
// DRAW fits the new size.
TEST_F(EggExe, ResizeBlanksTheClientAreaAndTheNextDrawFitsTheNewSize) {
    ClickDraw();
    ASSERT_EQ(WaitForEgg(), "");
    const XGeometry old = *x_.Geometry(window_);
    tool_.Resize(window_, old.width + 61, old.height + 37);
    ASSERT_TRUE(WaitUntil(20s, [&] {
        const RasterImage client = GrabClient();
        return client.width() == old.width + 61 &&
               client.height() == old.height + 37 - menuHeight_ && AllBlack(client);
    })) << "the client area is not a black one of the new size";
    // A click that comes while openbox is still busy with the resize can be lost on its way
    // (by hand, a moment later, the first one draws): the click is given again until the
    // picture changes. A second click that finds the first one's draw going on only queues
    // the same draw again.
    bool drawn = false;
    for (int click = 0; click < 5 && !drawn; ++click) {
        ClickDraw();
        drawn = WaitUntil(3s, [&] { return !AllBlack(GrabClient()); });
    }
    ASSERT_TRUE(drawn) << "DRAW drew nothing after the resize";
    EXPECT_EQ(WaitForEgg(), "");
    EXPECT_EQ(tool_.WindowName(window_), kFinished);
}

// egg.exe with its draw slowed down (a few pixels, then a pause): long enough for the screen to
// be read several times while it goes on, and short enough for a click to wait for its end,
// whatever the engine's speed.
class EggExeDrawing : public EggExe {
protected:
    std::vector<std::string> ProgramCommand() const override {
        std::vector<std::string> argv = EggExe::ProgramCommand();
        argv[1] = EGG_SLOWED_EXE;
        return argv;
    }
};

// While a long draw goes on, the caption says so and the picture shows its red cells before
// the end; a click on the menu bar waits and acts once the draw is done.
TEST_F(EggExeDrawing, ALongDrawShowsThePictureGrowingAndInputWaits) {
    ClickDraw();
    ASSERT_TRUE(WaitUntil(60s, [&] { return tool_.WindowName(window_) == kBusy; }))
        << "the busy caption never showed";
    bool redWhileBusy = false;
    WaitUntil(
        120s,
        [&] {
            const RasterImage shown = GrabClient();
            const bool busy = tool_.WindowName(window_) == kBusy;
            redWhileBusy =
                busy && std::ranges::count(shown.pixels(), PixelFromColour(COLOUR_RED)) > 0;
            return redWhileBusy || !busy;
        },
        5ms);
    EXPECT_TRUE(redWhileBusy) << "the picture did not grow while the caption said busy";
    ClickMenuItem(2);
    EXPECT_EQ(tool_.WindowName(window_), kBusy) << "the draw ended before the click";
    const XWindow equation = WaitForDialogAfterDraw("Choose Equasion", kBusy);
    ASSERT_NE(equation, 0u) << "the click on the menu bar during the draw was lost";
    EXPECT_EQ(tool_.WindowName(window_), kFinished) << "the dialog opened before the draw ended";
    tool_.Key("Escape");
    EXPECT_TRUE(WaitUntilClosed(equation)) << "Esc did not close the dialog";
    EXPECT_EQ(WaitForEgg(), "");
}

// A draw of seconds, which the close request ends at once.
TEST_F(EggExeDrawing, ACloseRequestDuringAnEndlessDrawEndsTheProgramWithZero) {
    ClickDraw();
    ASSERT_TRUE(WaitUntil(60s, [&] { return tool_.WindowName(window_) == kBusy; }))
        << "the busy caption never showed";
    ExpectCloseRequestEndsWithZero();
}

struct ParametersCase {
    const char *name;
    int field;
    const char *text;
    const char *message;                // null: OK closes the dialog
    std::vector<std::string> settings;  // what the next DRAW draws, after the dialog is closed
};

void PrintTo(const ParametersCase &c, std::ostream *out) {
    *out << c.name;
}

class ParametersOnWine : public EggExe, public testing::WithParamInterface<ParametersCase> {};

// One field retyped and OK pressed: a value the checks refuse gets its message over the
// dialog, which stays open with the value stored; Cancel then closes it without reading the
// fields again. The next DRAW shows what was stored.
TEST_P(ParametersOnWine, OkStoresTheFieldsAndChecksThem) {
    const ParametersCase &c = GetParam();
    ClickMenuItem(1);
    const XWindow parameters = WaitForDialog("Parameters");
    ASSERT_NE(parameters, 0u);
    Retype(parameters, c.field, c.text);
    tool_.Key("Return");
    if (c.message != nullptr) {
        const std::optional<XWindow> box = tool_.FindWindow("^ERROR$", 20s);
        ASSERT_TRUE(box) << "no message box";
        const std::string texts = WindowTexts("ERROR");
        EXPECT_NE(texts.find(c.message), std::string::npos) << texts;
        tool_.Key("Return");
        ASSERT_TRUE(WaitUntilClosed(*box)) << "Enter did not close the message box";
        EXPECT_NE(x_.Grab(parameters).width(), 0) << "the dialog closed after the message";
        ClickControl(parameters, IDD_PARAMETERS, IDCANCEL);
    }
    ASSERT_TRUE(WaitUntilClosed(parameters)) << "the dialog did not close";
    ClickDraw();
    EXPECT_EQ(WaitForEgg(c.settings), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParametersOnWine,
    // Alpha reads back from the first nine characters it shows whenever OK is pressed.
    testing::Values(
        ParametersCase{"Resolution",
                       IDC_RESOLUTION,
                       "100",
                       nullptr,
                       {"--resolution", "100", "--alpha", "2.7182818"}},
        ParametersCase{
            "AlphaFirstNine", IDC_ALPHA, "3.14159265358", nullptr, {"--alpha", "3.1415926"}},
        ParametersCase{"NegativeResolution",
                       IDC_RESOLUTION,
                       "-5",
                       kNegativeNumber,
                       {"--resolution", "-5", "--alpha", "2.7182818"}},
        ParametersCase{"SmallRadius",
                       IDC_RADIUS,
                       "0.5",
                       kEggTooSmall,
                       {"--radius", "0.5", "--alpha", "2.7182818"}},
        ParametersCase{"ModulusOne",
                       IDC_MODULUS,
                       "1",
                       kModulusBelowTwo,
                       {"--modulus", "1", "--alpha", "2.7182818"}}),
    [](const auto &info) { return std::string(info.param.name); });

struct ModalCloseCase {
    const char *name;
    int menuItem;
    const char *caption;
    const char *key;     // the key that ends the dialog
    bool systemCommand;  // SC_CLOSE rather than WM_CLOSE
};

class CloseWhileModalOnWine : public EggExe, public testing::WithParamInterface<ModalCloseCase> {};

// A close request that reaches the main window while a dialog has it disabled waits for the
// dialog: the dialog stays for the user to finish with, and the program then ends with 0. (The
// window manager's close box is not among the ways: Wine, like Windows, ignores it on a
// disabled window.)
TEST_P(CloseWhileModalOnWine, TheProgramEndsWithZeroOnceTheDialogEnds) {
    const ModalCloseCase &c = GetParam();
    ClickMenuItem(c.menuItem);
    const XWindow dialog = WaitForDialog(c.caption);
    ASSERT_NE(dialog, 0u);
    SendClose(c.systemCommand);
    EXPECT_FALSE(WindowTexts(c.caption).empty()) << "the close request ended the dialog";
    EXPECT_NE(x_.Grab(dialog).width(), 0) << "the close request ended the dialog";
    tool_.Key(c.key);
    EXPECT_TRUE(WaitUntilClosed(dialog)) << c.key << " did not reach the dialog";
    ExpectEndsWithZero(60s, "the dialog ended");
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, CloseWhileModalOnWine,
    testing::Values(ModalCloseCase{"ParametersEscape", 1, "Parameters", "Escape", false},
                    ModalCloseCase{"ParametersEnter", 1, "Parameters", "Return", true},
                    ModalCloseCase{"EquationEscape", 2, "Choose Equasion", "Escape", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(EggExe, CancelKeepsTheSettings) {
    ClickMenuItem(1);
    const XWindow parameters = WaitForDialog("Parameters");
    ASSERT_NE(parameters, 0u);
    Retype(parameters, IDC_RESOLUTION, "100");
    ClickControl(parameters, IDD_PARAMETERS, IDCANCEL);
    ASSERT_TRUE(WaitUntilClosed(parameters)) << "CANCEL did not close the dialog";
    ClickDraw();
    EXPECT_EQ(WaitForEgg(), "");
}

// The two check boxes act as one choice at each click; Enter closes the dialog.
TEST_F(EggExe, EquationCheckBoxesChooseTheNextDrawsEquation) {
    ClickMenuItem(2);
    XWindow equation = WaitForDialog("Choose Equasion");
    ASSERT_NE(equation, 0u);
    ClickControl(equation, IDD_EQUATION, IDC_EQUATION_SQUARES);
    tool_.Key("Return");
    ASSERT_TRUE(WaitUntilClosed(equation)) << "Enter did not close the dialog";
    ClickDraw();
    EXPECT_EQ(WaitForEgg({"--equation", "squares"}), "");

    ClickMenuItem(2);
    equation = WaitForDialog("Choose Equasion");
    ASSERT_NE(equation, 0u);
    ClickControl(equation, IDD_EQUATION, IDC_EQUATION_SINE);
    tool_.Key("Escape");
    ASSERT_TRUE(WaitUntilClosed(equation)) << "Esc did not close the dialog";
    ClickDraw();
    EXPECT_EQ(WaitForEgg(), "");
}

// The settings egg.exe starts with for the picture's tests, as its options and egg-render's.
const std::vector<std::string> kSettings = {"--resolution", "450",    "--radius",  "61.5",
                                            "--alpha",      "5.25",   "--modulus", "3",
                                            "--equation",   "squares"};

// The pixels of a device-independent bitmap as a file holds it (the clipboard's image/bmp):
// 32 or 24 bits a pixel, rows bottom up unless the height is negative. A 0 x 0 image for
// anything else.
RasterImage DecodeBmp(const std::string &bytes) {
    const auto read = [&](size_t at, auto value) {
        if (at + sizeof value <= bytes.size()) {
            std::memcpy(&value, bytes.data() + at, sizeof value);
        }
        return value;
    };
    if (bytes.size() < 54 || bytes.compare(0, 2, "BM") != 0) {
        return RasterImage(0, 0);
    }
    const uint32_t offset = read(10, uint32_t{});
    const int32_t width = read(18, int32_t{});
    const int32_t height = read(22, int32_t{});
    const uint16_t bits = read(28, uint16_t{});
    const uint32_t compression = read(30, uint32_t{});
    if (width <= 0 || height == 0 || (bits != 32 && bits != 24) || compression != 0) {
        return RasterImage(0, 0);
    }
    const int32_t rows = height < 0 ? -height : height;
    const size_t stride = (size_t(width) * bits / 8 + 3) / 4 * 4;
    if (offset + stride * size_t(rows) > bytes.size()) {
        return RasterImage(0, 0);
    }
    RasterImage image(width, rows);
    for (int32_t y = 0; y < rows; ++y) {
        const size_t row = offset + stride * size_t(height < 0 ? y : rows - 1 - y);
        for (int32_t x = 0; x < width; ++x) {
            const auto *p =
                reinterpret_cast<const uint8_t *>(bytes.data() + row + size_t(x) * bits / 8);
            image.buffer().at(x, y) =
                0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
    }
    return image;
}

class PictureOnWine : public EggExe {
protected:
    std::vector<std::string> ProgramArguments() const override { return kSettings; }

    // A left click on the client area, which does nothing there but give the window the keys.
    void FocusClient() { tool_.Click(window_, 40, menuHeight_ + 40); }

    // Ctrl+S, then the text typed over the proposed name, which the file-name field holds
    // selected and with the keyboard, then Enter.
    void SaveAs(const std::string &typed) {
        FocusClient();
        tool_.Key("ctrl+s");
        const std::optional<XWindow> dialog = tool_.FindWindow("^Save Picture$", 20s);
        ASSERT_TRUE(dialog) << "no \"Save Picture\" dialog";
        ASSERT_TRUE(WaitUntil(10s, [&] { return x_.IsInside(x_.InputFocus(), *dialog); }))
            << "the dialog never got the keyboard";
        tool_.Type(typed);
        tool_.Key("Return");
        ASSERT_TRUE(WaitUntilClosed(*dialog));
    }

    // A path as Wine names the Unix root.
    static std::string WindowsPath(const fs::path &path) {
        std::string windows = "Z:" + path.string();
        std::ranges::replace(windows, '/', '\\');
        return windows;
    }

    // How the copied command names the egg-render.exe beside the tested egg.exe where the PATH
    // does not lead a console to it (the suite's does not): by its full path, quoted.
    static std::string QuotedRenderExe() {
        return "\"" + WindowsPath(fs::path(EGG_EXE).parent_path() / "egg-render.exe") + "\"";
    }

    // The copied command, which names egg-render.exe so, run by the native egg-render.
    static RunResult RunCopiedExeCommand(const std::string &command, const fs::path &folder) {
        const std::string exe = QuotedRenderExe();
        EXPECT_TRUE(command.starts_with(exe + " ")) << command;
        return RunCopiedCommand(
            command.starts_with(exe) ? "egg-render" + command.substr(exe.size()) : command, folder);
    }

    // The drawn picture as egg-render draws it for the client area's size.
    RasterImage DrawAndExpect() {
        ClickDraw();
        EXPECT_EQ(WaitForEgg(kSettings), "");
        const RasterImage client = GrabClient();
        return EggRenderPicture(client.width(), client.height(), kSettings);
    }

    ScratchFolder dir_{"egg-exe-picture-"};
};

// The file is that of the copied command run by the native egg-render, byte for byte: its
// palette PNG.
TEST_F(PictureOnWine, CtrlSWritesTheFileTheCopiedCommandWrites) {
    const RasterImage expected = DrawAndExpect();
    const fs::path path = dir_.path() / "drawn.png";
    ASSERT_NO_FATAL_FAILURE(SaveAs(WindowsPath(path)));
    ASSERT_TRUE(WaitUntil(20s, [&] { return fs::exists(path); })) << "no " << path;
    RasterImage saved(0, 0);
    EXPECT_EQ(FailureOf(ReadPngFile(path.string(), saved)), "");
    EXPECT_EQ(Difference(saved, expected), "");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1)
        << "the file alone, no temporary beside it";
    const std::optional<std::string> command = CopyCommandFromTheMenu();
    ASSERT_TRUE(command) << "no text on the clipboard";
    const RunResult run = RunCopiedExeCommand(*command, dir_.path());
    ASSERT_TRUE(run.status.exited && run.status.code == 0) << run.err;
    EXPECT_TRUE(FileBytes(path) == FileBytes(dir_.path() / "egg.png"))
        << "Save's bytes are not egg-render's";
}

// A name ending in .gif gets the GIF the native egg-render writes for it, byte for byte.
TEST_F(PictureOnWine, CtrlSAsGifWritesTheGifTheCopiedCommandWritesForThatName) {
    DrawAndExpect();
    const fs::path path = dir_.path() / "drawn.gif";
    ASSERT_NO_FATAL_FAILURE(SaveAs(WindowsPath(path)));
    ASSERT_TRUE(WaitUntil(20s, [&] { return fs::exists(path); })) << "no " << path;
    const std::optional<std::string> command = CopyCommandFromTheMenu();
    ASSERT_TRUE(command) << "no text on the clipboard";
    const RunResult run = RunCopiedExeCommand(*command + " --output egg.gif", dir_.path());
    ASSERT_TRUE(run.status.exited && run.status.code == 0) << run.err;
    EXPECT_EQ(FileBytes(path).substr(0, 6), "GIF89a");
    EXPECT_TRUE(FileBytes(path) == FileBytes(dir_.path() / "egg.gif"))
        << "Save's GIF is not egg-render's";
}

// Settings changed without a DRAW leave the picture shown, and the command, run natively, is
// still its command; after a resize wiped it, the command draws what the next DRAW shows.
TEST_F(PictureOnWine, TheCopiedCommandDrawsThePictureShownOrElseTheNextDraw) {
    const RasterImage drawn = DrawAndExpect();
    ASSERT_NO_FATAL_FAILURE(SetResolutionAndRadius("300", "40"));
    std::optional<std::string> command = CopyCommandFromTheMenu();
    ASSERT_TRUE(command) << "no text on the clipboard";
    RunResult run = RunCopiedExeCommand(*command, dir_.path());
    ASSERT_TRUE(run.status.exited && run.status.code == 0) << run.err;
    RasterImage copied(0, 0);
    EXPECT_EQ(FailureOf(ReadPngFile((dir_.path() / "egg.png").string(), copied)), "");
    EXPECT_EQ(Difference(copied, drawn), "") << *command;

    ASSERT_TRUE(GrowUntilBlack(41, 23)) << "the client area is not a black one of the new size";
    fs::remove(dir_.path() / "egg.png");
    command = CopyCommandFromTheMenu(*command);
    ASSERT_TRUE(command) << "no text on the clipboard";
    run = RunCopiedExeCommand(*command, dir_.path());
    ASSERT_TRUE(run.status.exited && run.status.code == 0) << run.err;
    RasterImage next(0, 0);
    EXPECT_EQ(FailureOf(ReadPngFile((dir_.path() / "egg.png").string(), next)), "");
    // As in the resize test above: a click while the window manager is busy may be lost.
    bool drawnAgain = false;
    for (int click = 0; click < 5 && !drawnAgain; ++click) {
        ClickDraw();
        drawnAgain = WaitUntil(3s, [&] { return !AllBlack(GrabClient()); });
    }
    ASSERT_TRUE(drawnAgain) << "DRAW drew nothing after the resize";
    EXPECT_TRUE(WaitUntil(30s, [&] { return Difference(GrabClient(), next).empty(); }))
        << *command << ": " << Difference(GrabClient(), next);
}

TEST_F(PictureOnWine, CtrlCPutsThePictureOnTheClipboardAsABitmap) {
    const RasterImage expected = DrawAndExpect();
    FocusClient();
    tool_.Key("ctrl+c");
    std::optional<std::string> bmp;
    WaitUntil(10s, [&] { return (bmp = Clipboard("image/bmp")).has_value(); });
    ASSERT_TRUE(bmp) << "no image/bmp on the clipboard";
    EXPECT_EQ(Difference(DecodeBmp(*bmp), expected), "");
}

TEST_F(PictureOnWine, TheContextMenuCopiesTheRenderCommand) {
    const RasterImage expected = DrawAndExpect();
    const std::optional<std::string> command = CopyCommandFromTheMenu();
    ASSERT_TRUE(command) << "no text on the clipboard";
    EXPECT_EQ(*command, QuotedRenderExe() +
                            " --resolution 450 --radius 61.5 --alpha 5.25 --modulus 3 "
                            "--equation squares --size " +
                            std::to_string(expected.width()) + "x" +
                            std::to_string(expected.height()) + " --output egg.png");
}

// The command begins with egg-render's bare name only where a console's PATH search finds
// this folder's egg-render.exe first; the PATH's folders come before the default one through
// Wine's WINEPATH.
struct PathCase {
    const char *name;
    bool anotherFirst;  // a folder with an egg-render.exe of its own before the program's
    bool bare;          // whether the command starts with the bare name
};
const PathCase kPathCases[] = {
    {"ProgramsFolderOnThePath", false, true},
    {"AnotherEggRenderFirst", true, false},
};

class CopiedCommandOnPath : public PictureOnWine, public testing::WithParamInterface<PathCase> {
protected:
    CopiedCommandOnPath() { std::ofstream(other_.path() / "egg-render.exe") << "another program"; }
    std::vector<EnvChange> ProgramEnvironment() const override {
        std::vector<EnvChange> env = PictureOnWine::ProgramEnvironment();
        std::string path = WindowsPath(fs::path(EGG_EXE).parent_path());
        if (GetParam().anotherFirst)
            path = WindowsPath(other_.path()) + ";" + path;
        env.push_back({"WINEPATH", path});
        return env;
    }

    ScratchFolder other_{"egg-exe-other-"};
};

TEST_P(CopiedCommandOnPath, NamesEggRenderAsAConsoleFindsIt) {
    const std::optional<std::string> command = CopyCommandFromTheMenu();
    ASSERT_TRUE(command) << "no text on the clipboard";
    const std::string first = GetParam().bare ? "egg-render" : QuotedRenderExe();
    EXPECT_TRUE(command->starts_with(first + " --resolution 450 ")) << *command;
}

INSTANTIATE_TEST_SUITE_P(EggExe, CopiedCommandOnPath, testing::ValuesIn(kPathCases),
                         [](const testing::TestParamInfo<PathCase> &info) {
                             return info.param.name;
                         });

// Started where it was installed, as a shortcut or Explorer starts it, the program must not
// propose that folder: a user may not write there. Save opens in the Pictures folder, and
// then in the folder the last picture went to.
class SaveFromTheProgramsFolder : public PictureOnWine {
protected:
    std::vector<std::string> ProgramCommand() const override {
        std::vector<std::string> argv = PictureOnWine::ProgramCommand();
        argv.insert(argv.begin(), {"/usr/bin/env", "-C", installed_.path().string()});
        return argv;
    }

    // The user's Pictures folder in the suite's prefix, as Wine made it (a link, perhaps).
    static fs::path PicturesFolder() {
        const passwd *user = getpwuid(getuid());
        const fs::path folder = fs::path(DesktopFolder()) / "prefix" / "drive_c" / "users" /
                                (user != nullptr ? user->pw_name : "") / "Pictures";
        std::error_code error;
        const fs::path real = fs::canonical(folder, error);
        return error ? folder : real;
    }

    ScratchFolder installed_{"egg-exe-installed-"};
};

TEST_F(SaveFromTheProgramsFolder, OpensInPicturesThenInTheFolderLastUsed) {
    const RasterImage expected = DrawAndExpect();
    fs::permissions(installed_.path(), fs::perms::owner_read | fs::perms::owner_exec);
    const std::string unique = "egg-save-test-" + std::to_string(getpid());
    const fs::path inPictures = PicturesFolder() / (unique + ".png");
    fs::remove(inPictures);
    ASSERT_NO_FATAL_FAILURE(SaveAs(unique));
    const bool landed = WaitUntil(20s, [&] { return fs::exists(inPictures); });
    RasterImage saved(0, 0);
    if (landed) {
        EXPECT_EQ(FailureOf(ReadPngFile(inPictures.string(), saved)), "");
    }
    fs::remove(inPictures);
    ASSERT_TRUE(landed) << "nothing saved in " << PicturesFolder();
    EXPECT_EQ(Difference(saved, expected), "");
    EXPECT_TRUE(fs::is_empty(installed_.path())) << "a file in the program's folder";

    ASSERT_NO_FATAL_FAILURE(SaveAs(WindowsPath(dir_.path() / "first.png")));
    ASSERT_TRUE(WaitUntil(20s, [&] { return fs::exists(dir_.path() / "first.png"); }));
    ASSERT_NO_FATAL_FAILURE(SaveAs("second"));
    EXPECT_TRUE(WaitUntil(20s, [&] { return fs::exists(dir_.path() / "second.png"); }))
        << "the second Save did not open in the folder of the first";
    EXPECT_TRUE(fs::is_empty(installed_.path())) << "a file in the program's folder";
    fs::permissions(installed_.path(), fs::perms::owner_all);
}

// The dialog's own loop runs while it is open: the window's keys do nothing. Ctrl+C goes to
// the focused field instead, whose selected text takes the clipboard.
TEST_F(PictureOnWine, NoneActsWhileADialogIsOpen) {
    ClickMenuItem(1);
    const XWindow parameters = WaitForDialog("Parameters");
    ASSERT_NE(parameters, 0u);
    ASSERT_TRUE(WaitUntil(10s, [&] { return x_.IsInside(x_.InputFocus(), parameters); }))
        << "the dialog never got the keyboard";
    tool_.Key("ctrl+s");
    tool_.Key("ctrl+c");
    std::optional<std::string> text;
    WaitUntil(10s, [&] { return (text = Clipboard("UTF8_STRING")) == "450"; });
    EXPECT_EQ(text, "450") << "the field's selected text is not on the clipboard";
    tool_.Key("Escape");
    ASSERT_TRUE(WaitUntilClosed(parameters)) << "Esc did not close the dialog";
    // The keys were handled in order before the Escape that closed the dialog.
    EXPECT_FALSE(tool_.FindWindow("^Save Picture$", 500ms));
    EXPECT_FALSE(Clipboard("image/bmp"));
}

// --help, --version and a bad option from a windowed program, which has no standard streams
// when Explorer or a shortcut starts it: the user reads the text in a message box, or on the
// console the program was started from, and the exit code is the same either way.
struct TextCase {
    const char *name;
    std::vector<std::string> arguments;
    std::string text;  // what the text starts with
    int exitCode;
    // What a message box holds in its place, where the text lines columns up; empty for the
    // text itself.
    std::string inABox = {};
};
const TextCase kTextCases[] = {
    {"Version", {"--version"}, "egg " EGG_VERSION, 0},
    // A message box's proportional font would break the help's columns: it has none there.
    {"Help",
     {"--help"},
     "usage: egg [--resolution N]",
     0,
     "usage: egg [OPTION]...\n\nOpens Orbelin's egg in a window"},
    {"BadOption",
     {"--resolution", "\u00dcn\u00ef"},
     "egg: --resolution takes a 32-bit integer, not '\u00dcn\u00ef'\nTry 'egg --help'.",
     2},
};

class EggExeText : public testing::TestWithParam<TextCase> {
protected:
    std::vector<EnvChange> Environment() const {
        return {{"WINEPREFIX", DesktopFolder() + "/prefix"},
                {"WINEDEBUG", "-all"},
                {"WINEDLLOVERRIDES", "mscoree,mshtml="},
                {"DISPLAY", DesktopDisplay()}};
    }
    std::vector<std::string> Launch(const char *how) const {
        std::vector<std::string> argv{EGG_WINE, LAUNCH_EXE, how, EGG_EXE};
        argv.insert(argv.end(), GetParam().arguments.begin(), GetParam().arguments.end());
        return argv;
    }
};

TEST_P(EggExeText, ShowsInAMessageBoxWithoutAConsole) {
    ASSERT_FALSE(DesktopDisplay().empty()) << "no Wine desktop in EGG_WINE_DESKTOP";
    Process egg(Launch("detached"), Environment());
    XDoTool tool(DesktopDisplay());
    const std::optional<XWindow> box = tool.FindWindow("^egg$", 30s);
    ASSERT_TRUE(box) << "no message box; " << egg.Stderr();
    // The tool writes its lines in text mode: "\r\n" for each "\n".
    std::string texts = RunProcess({EGG_WINE, WINDOW_TEXTS_EXE, "egg"}, Environment(), 60s).out;
    std::erase(texts, '\r');
    const std::string &shown = GetParam().inABox.empty() ? GetParam().text : GetParam().inABox;
    EXPECT_NE(texts.find("\n" + shown), std::string::npos) << texts;
    if (!GetParam().inABox.empty()) {
        EXPECT_NE(texts.find("\n--resolution N: grid steps per angle (default 720)\n"),
                  std::string::npos)
            << texts;
    }
    // Return on its OK button, once the box has the keyboard.
    RunProcess(
        {"/usr/bin/xdotool", "windowactivate", "--sync", std::to_string(*box), "key", "Return"},
        {{"DISPLAY", DesktopDisplay()}}, 30s);
    const std::optional<ExitStatus> status = egg.WaitFor(60s);
    ASSERT_TRUE(status) << "still running after the message box closed";
    EXPECT_TRUE(status->exited && status->code == GetParam().exitCode) << status->code;
}

TEST_P(EggExeText, ShowsOnTheConsoleItWasStartedFrom) {
    std::vector<EnvChange> env = Environment();
    // The terminal's own encoding, in which Wine's console shows its characters.
    env.push_back({"LC_ALL", "C.UTF-8"});
    const TerminalRun run = RunOnTerminal(Launch("console"), env, 60s);
    EXPECT_EQ(run.shown.substr(0, GetParam().text.size()), GetParam().text) << run.shown;
    EXPECT_TRUE(run.status.exited && run.status.code == GetParam().exitCode) << run.status.code;
}

INSTANTIATE_TEST_SUITE_P(Texts, EggExeText, testing::ValuesIn(kTextCases),
                         [](const testing::TestParamInfo<TextCase> &info) {
                             return std::string(info.param.name);
                         });

}  // namespace
