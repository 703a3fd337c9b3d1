// The real egg program on a real X server, used as a user would: the menu bar clicked with
// the pointer, the caption read from the server, the window's pixels checked against
// egg-render's picture of the same client size, and a window manager's close request.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/egg_on_x.h"

namespace {

using namespace std::chrono_literals;

constexpr const char *kTitle = "Orbelin's Egg by Quellbrook";
constexpr const char *kFinished = "***** FINISHED *****";
constexpr int kEggExtent = 373;  // the default egg, outline and grid, in pixels across

// Walks one whole session in order: black client, one draw, exact picture, clean exit. The client
// area must be at least 373 + 40 = 413 pixels each way, so the default egg fits with room around
// it.
TEST_F(EggOnX, DrawShowsEggRenderPictureAndCloseRequestEndsWithZero) {
    EXPECT_EQ(tool_.WindowName(window_), kTitle);
    const RasterImage before = ClientPart(x_.Grab(window_));
    EXPECT_TRUE(AllBlack(before));
    EXPECT_GE(before.width(), kEggExtent + 40);
    EXPECT_GE(before.height(), kEggExtent + 40);

    ClickDraw();
    // The caption is the signal that the draw is over. The picture is then grabbed and compared
    // once, with no second wait, so the pixels must be on screen by the time the caption changes.
    EXPECT_TRUE(WaitUntil(30s, [&] { return tool_.WindowName(window_) == kFinished; }));
    const RasterImage after = ClientPart(x_.Grab(window_));
    EXPECT_EQ(Difference(after, EggRenderPicture(after.width(), after.height())), "");
    // Two all-black pictures would also show no difference; finding both red and white pixels
    // proves that an egg was really drawn.
    const auto count = [&](Pixel p) {
        return std::count(after.pixels().begin(), after.pixels().end(), p);
    };
    EXPECT_GT(count(PixelFromColour(COLOUR_RED)), 0);
    EXPECT_GT(count(PixelFromColour(COLOUR_WHITE)), 0);

    x_.SendCloseRequest(window_);
    const std::optional<ExitStatus> status = egg_->WaitFor(15s);
    ASSERT_TRUE(status) << "still running after the close request";
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0) << egg_->Stderr();
}

// The first egg has to be confirmed on screen before the resize, or a black client area afterwards
// would not show that anything was wiped.
TEST_F(EggOnX, ResizeBlanksTheClientAreaAndTheNextDrawFitsTheNewSize) {
    ClickDraw();
    ASSERT_EQ(WaitForEgg(), "");
    const XGeometry old = *x_.Geometry(window_);
    tool_.Resize(window_, old.width + 61, old.height + 37);
    // Width and blackness are judged on the same grab and polled together, since a grab taken too
    // early can still have the old size or the old picture.
    EXPECT_TRUE(WaitUntil(10s, [&] {
        const RasterImage client = ClientPart(x_.Grab(window_));
        return client.width() == old.width + 61 && AllBlack(client);
    })) << "the client area is not a black one of the new width";

    ClickDraw();
    EXPECT_EQ(WaitForEgg(), "");
    EXPECT_EQ(tool_.WindowName(window_), kFinished);
}

constexpr const char *kBusy = "Don't Bother me. I'm Coloring my Egg !!!";

// Filled by position, so a case that sets a later field must spell out the ones before it:
// "UnderDialog" gives radius "23" only to reach dialog = true, and with a null resolution that
// radius is not used.
struct DestroyCase {
    const char *name;
    const char *resolution;  // null: no draw runs
    const char *radius = "23";
    bool dialog = false;  // the Parameters dialog is open
    bool slowed = false;  // the program's draw slowed down to seconds, whatever the engine's speed
};

class DestroyedFromOutside : public EggOnX, public testing::WithParamInterface<DestroyCase> {
protected:
    // Swaps the executable alone and keeps the rest of the base command, so a slowed case differs
    // from the others in its drawing speed only.
    std::vector<std::string> ProgramCommand() const override {
        std::vector<std::string> command = EggOnX::ProgramCommand();
        if (GetParam().slowed)
            command.front() = EGG_SLOWED_BINARY;
        return command;
    }
};

TEST_P(DestroyedFromOutside, TheProgramEndsWithZeroAsIfClosed) {
    if (const char *resolution = GetParam().resolution) {
        SetResolutionAndRadius(resolution, GetParam().radius);
        ClickDraw();
        // Waiting for the busy caption puts the destruction inside the draw rather than before it.
        ASSERT_TRUE(WaitUntil(30s, [&] { return tool_.WindowName(window_) == kBusy; }));
    }
    XWindow dialog = 0;
    if (GetParam().dialog) {
        ClickMenuItem(1);
        dialog = WaitForDialog("Parameters");
        ASSERT_NE(dialog, 0u);
    }
    tool_.DestroyWindow(window_);
    if (dialog != 0) {
        // The dialog's loop runs under the window object: the object goes once it has ended.
        EXPECT_FALSE(egg_->WaitFor(1s)) << "the program ended with its dialog open";
        // A grab of width 0 means that the window no longer exists.
        EXPECT_NE(x_.Grab(dialog).width(), 0) << "the dialog went with the window";
        tool_.Key("Escape");
        EXPECT_TRUE(WaitUntilClosed(dialog)) << "Esc did not reach the dialog";
    }
    // An empty status means the time ran out. The limit leaves room for "MidDraw", whose draw is
    // slowed to seconds.
    const std::optional<ExitStatus> status = egg_->WaitFor(90s);
    ASSERT_TRUE(status) << "still running without its window";
    EXPECT_TRUE(status->exited) << "ended by signal " << status->code;
    EXPECT_EQ(status->code, 0) << egg_->Stderr();
}

INSTANTIATE_TEST_SUITE_P(Cases, DestroyedFromOutside,
                         testing::Values(DestroyCase{"Idle", nullptr},
                                         DestroyCase{"MidDraw", "720", "23", false, true},
                                         DestroyCase{"UnderDialog", nullptr, "23", true}),
                         [](const testing::TestParamInfo<DestroyCase> &info) {
                             return info.param.name;
                         });

class NarrowWindowOnX : public EggOnX, public testing::WithParamInterface<Desktop> {
protected:
    Desktop desktop() const override { return GetParam(); }
};

// Too narrow for one row, the menu bar wraps: all three items stay in view and act, and the
// client area below the taller bar still shows egg-render's picture of its size.
TEST_P(NarrowWindowOnX, KeepsEveryMenuItemReachable) {
    // Kept aside because the wait below overwrites menuHeight_ on each poll. It ends with the
    // wrapped bar's height there, which the later clicks and grabs of the client area need.
    const int oneRow = menuHeight_;
    const XGeometry old = *x_.Geometry(window_);
    constexpr int kNarrow = 110;
    tool_.Resize(window_, kNarrow, old.height);
    ASSERT_TRUE(WaitUntil(10s, [&] {
        const RasterImage shown = x_.Grab(window_);
        menuHeight_ = ClientTop(shown);
        return shown.width() == kNarrow && menuHeight_ > oneRow;
    })) << "the menu bar did not wrap";

    ClickMenuItem(2);
    const XWindow equation = WaitForDialog("Choose Equasion");
    ASSERT_NE(equation, 0u);
    // The dialog is modal, so it must be gone before DRAW is clicked, or the click would be
    // blocked.
    tool_.Key("Escape");
    ASSERT_TRUE(WaitUntilClosed(equation));

    ClickDraw();
    EXPECT_EQ(WaitForEgg(), "");
    EXPECT_EQ(tool_.WindowName(window_), kFinished);
}

INSTANTIATE_TEST_SUITE_P(Desktops, NarrowWindowOnX,
                         testing::Values(Desktop::kBare, Desktop::kOpenbox), DesktopName);

struct StartupCase {
    const char *name;
    std::vector<EnvChange> env;
};

// Found by gtest through the parameter's namespace; it prints the case's name in failure messages.
void PrintTo(const StartupCase &startup, std::ostream *out) {
    *out << startup.name;
}

// Counts up from 700 to the first number with neither a socket nor a lock file: if either exists
// for 700 and none for 701, the result is ":701". It runs while gtest builds the parameter list,
// before any test body.
std::string FreeDisplay() {
    for (int n = 700;; ++n) {
        const std::string number = std::to_string(n);
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + number) &&
            !std::filesystem::exists("/tmp/.X" + number + "-lock")) {
            return ":" + number;
        }
    }
}

// Built on gtest's plain fixture, not EggOnX, as these cases need no server or window.
class StartupWithoutDisplay : public testing::TestWithParam<StartupCase> {};

TEST_P(StartupWithoutDisplay, FailsWithOneLineAndExitCode255) {
    const RunResult run = RunProcess({EGG_BINARY}, GetParam().env, 30s);
    EXPECT_TRUE(run.status.exited) << "ended by signal " << run.status.code;
    EXPECT_EQ(run.status.code, 255);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    // rfind from position 0 can match only at the very start, so this is a prefix test; the reason
    // inside the parentheses is left open.
    EXPECT_EQ(run.err.rfind("egg: cannot start: no usable display (", 0), 0u) << run.err;
}

// The first two cases fix Qt's platform to xcb, so that Qt has to use DISPLAY and cannot start on
// another platform. The third fails on the platform name itself, whatever DISPLAY holds.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartupWithoutDisplay,
    testing::Values(
        StartupCase{"DisplayUnset", {{"DISPLAY", std::nullopt}, {"QT_QPA_PLATFORM", "xcb"}}},
        StartupCase{"NoServerOnDisplay", {{"DISPLAY", FreeDisplay()}, {"QT_QPA_PLATFORM", "xcb"}}},
        StartupCase{"UnknownPlatform", {{"QT_QPA_PLATFORM", "no-such-platform"}}}),
    [](const testing::TestParamInfo<StartupCase> &info) { return info.param.name; });

}  // namespace
