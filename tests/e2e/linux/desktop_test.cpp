// What a desktop expects of the program's window beyond the picture: a way out of a draw that
// would not end, the window manager's hints of its dialogs, its icon, the menu bar under the
// keyboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/egg_on_x.h"

namespace {

using namespace std::chrono_literals;

constexpr const char *kBusy = "Don't Bother me. I'm Coloring my Egg !!!";
constexpr const char *kFinished = "***** FINISHED *****";

class OnDesktop : public EggOnX, public testing::WithParamInterface<Desktop> {
protected:
    Desktop desktop() const override { return GetParam(); }
};

// The program with its draw slowed down to seconds (a few pixels, then a pause), whatever the
// engine's speed.
class OnDesktopDrawing : public OnDesktop {
protected:
    std::vector<std::string> ProgramCommand() const override {
        std::vector<std::string> command = OnDesktop::ProgramCommand();
        command.front() = EGG_SLOWED_BINARY;
        return command;
    }
};

// A draw that takes seconds: the close request ends it at once.
TEST_P(OnDesktopDrawing, CloseRequestDuringAnEndlessDrawEndsTheProgramWithZero) {
    ClickDraw();
    ASSERT_TRUE(WaitUntil(30s, [&] { return tool_.WindowName(window_) == kBusy; }))
        << "the draw did not start";
    const auto asked = std::chrono::steady_clock::now();
    x_.SendCloseRequest(window_);
    const std::optional<ExitStatus> status = egg_->WaitFor(20s);
    ASSERT_TRUE(status) << "still drawing 20 s after the close request" << egg_->Stderr();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - asked);
    EXPECT_TRUE(status->exited) << "ended by signal " << status->code;
    EXPECT_EQ(status->code, 0) << egg_->Stderr();
    // A figure for the record, not a bound: the machine may be busy.
    RecordProperty("close_request_to_exit_ms", std::to_string(took.count()));
}

// While the window looks out for a close request, a click waits for the draw's end as before.
TEST_P(OnDesktopDrawing, AClickDuringADrawWaitsForItsEnd) {
    ClickDraw();
    ASSERT_TRUE(WaitUntil(30s, [&] { return tool_.WindowName(window_) == kBusy; }))
        << "the draw did not start";
    ClickMenuItem(1);
    const XWindow parameters = WaitForDialogAfterDraw("Parameters", kBusy);
    ASSERT_NE(parameters, 0u);
    EXPECT_EQ(tool_.WindowName(window_), kFinished) << "the dialog opened within the draw";
}

// The columns of the menu bar where two grabs of the window differ.
std::vector<int> ChangedMenuColumns(const RasterImage &before, const RasterImage &after,
                                    int menuHeight) {
    std::vector<int> columns;
    if (before.width() != after.width() || before.height() != after.height())
        return columns;
    for (int x = 0; x < before.width(); ++x) {
        for (int y = 0; y < menuHeight; ++y) {
            if (before.pixel(x, y) != after.pixel(x, y)) {
                columns.push_back(x);
                break;
            }
        }
    }
    return columns;
}

// Alt gives the menu bar the keyboard and the arrows move along it: the item they are on is
// drawn as selected, and no other.
TEST_P(OnDesktop, TheMenuBarShowsTheKeyboardsItem) {
    const std::vector<std::pair<int, int>> middles = MenuItemMiddles();
    ASSERT_EQ(middles.size(), 3u);
    tool_.Click(window_, 40, menuHeight_ + 40);  // the keyboard to the window
    const RasterImage before = x_.Grab(window_);
    tool_.Key("alt");
    tool_.Key("Right");
    // Changed around the middle of "Parameters", and short of the other two words' middles.
    const int left = middles[0].first, right = middles[2].first;
    std::vector<int> changed;
    EXPECT_TRUE(WaitUntil(10s,
                          [&] {
                              changed = ChangedMenuColumns(before, x_.Grab(window_), menuHeight_);
                              return !changed.empty() && changed.front() > left &&
                                     changed.back() < right &&
                                     std::ranges::find(changed, middles[1].first) != changed.end();
                          }))
        << "the menu bar shows no change around \"Parameters\" alone: "
        << (changed.empty()
                ? std::string("none")
                : std::to_string(changed.front()) + ".." + std::to_string(changed.back()))
        << " against " << left << ".." << right;
    // Enter acts on it.
    tool_.Key("Return");
    EXPECT_NE(WaitForDialog("Parameters"), 0u);
}

// _NET_WM_ICON as xprop reads it: width, height and that many 0xAARRGGBB pixels, per size.
std::vector<uint32_t> IconCardinals(const std::string &display, XWindow window) {
    const RunResult run = RunProcess({"/usr/bin/xprop", "-id", std::to_string(window), "-notype",
                                      "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON"},
                                     {{"DISPLAY", display}}, 10s);
    std::vector<uint32_t> values;
    const size_t equals = run.out.find('=');
    if (equals == std::string::npos)
        return values;
    std::istringstream in(run.out.substr(equals + 1));
    std::string field;
    while (std::getline(in, field, ','))
        values.push_back(uint32_t(std::stoul(field)));
    return values;
}

// The small icons' pixels in the middle row, and how they look: crisp and recognisable, not a
// blob of the renderer's few pixels.
struct SmallIconLook {
    size_t edgeShades = 0;        // pixels neither opaque nor see-through: a smooth edge
    size_t reds = 0, lights = 0;  // opaque ones inside: both make the egg's pattern
    bool cornersClear = false;
    bool centreOpaque = false;
    bool whiteRim = false;  // the first pixel of the middle row that shows is white
};

SmallIconLook LookOf(const uint32_t *pixels, int side) {
    SmallIconLook look;
    const auto at = [&](int x, int y) { return pixels[size_t(y) * size_t(side) + size_t(x)]; };
    for (int i = 0; i < side * side; ++i) {
        const uint32_t alpha = pixels[i] >> 24, green = pixels[i] >> 8 & 0xFF;
        look.edgeShades += alpha > 0 && alpha < 255;
        look.reds += alpha == 255 && green < 64;
        look.lights += alpha == 255 && green >= 128;
    }
    look.cornersClear = at(0, 0) >> 24 == 0 && at(side - 1, side - 1) >> 24 == 0;
    look.centreOpaque = at(side / 2, side / 2) >> 24 == 255;
    for (int x = 0; x < side; ++x) {
        if (at(x, side / 2) >> 24 > 0) {
            look.whiteRim = (at(x, side / 2) >> 8 & 0xFF) >= 200;
            break;
        }
    }
    return look;
}

// The window shows the egg as its icon: from 48 pixels up, at each size the window manager is
// offered, the picture egg-render draws for that square with the outline touching its sides,
// on a transparent ground; at 16 and 32, where that picture is a blob of a few pixels, an egg
// drawn for the size: a smooth edge with the white outline, the red and white pattern inside.
TEST_F(EggOnX, TheWindowsIconIsTheEgg) {
    const std::vector<uint32_t> icon = IconCardinals(display_, window_);
    std::vector<int> sides;
    for (size_t at = 0; at + 2 <= icon.size();) {
        const int width = int(icon[at]), height = int(icon[at + 1]);
        ASSERT_EQ(width, height);
        ASSERT_LE(at + 2 + size_t(width) * size_t(height), icon.size());
        sides.push_back(width);
        SCOPED_TRACE(width);
        if (width == 64) {
            // 15/256 of a unit a pixel: exact in decimal as in binary.
            const RasterImage egg = EggRenderPicture(width, width, {"--radius", "3.75"});
            size_t differing = 0, transparent = 0;
            for (int i = 0; i < width * width; ++i) {
                const Pixel drawn = egg.pixels()[size_t(i)];
                const uint32_t expected = drawn == kPixelBlack ? 0 : drawn;
                differing += icon[at + 2 + size_t(i)] != expected;
                transparent += icon[at + 2 + size_t(i)] == 0;
            }
            EXPECT_EQ(differing, 0u);
            EXPECT_GT(transparent, 0u) << "the corners are see-through";
        }
        if (width == 16 || width == 32) {
            const SmallIconLook look = LookOf(&icon[at + 2], width);
            const size_t area = size_t(width) * size_t(width);
            EXPECT_GE(look.edgeShades, size_t(width)) << "a jagged edge";
            EXPECT_GT(look.reds, area / 10);
            EXPECT_GT(look.lights, area / 20) << "a red blob";
            EXPECT_TRUE(look.cornersClear);
            EXPECT_TRUE(look.centreOpaque);
            EXPECT_TRUE(look.whiteRim) << "no outline";
        }
        at += 2 + size_t(width) * size_t(height);
    }
    for (const int side : {16, 32, 64})
        EXPECT_NE(std::ranges::find(sides, side), sides.end()) << "no " << side << "x" << side;
}

class UnderOpenbox : public EggOnX {
protected:
    Desktop desktop() const override { return Desktop::kOpenbox; }

    // What xprop reads of a window's property, after its name.
    std::string Property(XWindow window, const char *name) {
        const RunResult run = RunProcess({"/usr/bin/xprop", "-id", std::to_string(window), name},
                                         {{"DISPLAY", display_}}, 10s);
        return run.out;
    }
};

struct DialogCase {
    const char *name;
    int menuItem;
    const char *caption;
};

class DialogFrame : public UnderOpenbox, public testing::WithParamInterface<DialogCase> {};

// The Motif hints' fields, as xprop shows them: flags, functions, decorations.
std::vector<unsigned long> MotifFields(const std::string &shown) {
    std::vector<unsigned long> fields;
    for (size_t at = shown.find("0x"); at != std::string::npos; at = shown.find("0x", at + 2))
        fields.push_back(std::stoul(shown.substr(at), nullptr, 16));
    return fields;
}

// A modal dialog of fixed layout asks for a close button and a title only, at one size: the
// window manager offers neither to maximise nor to resize it. (openbox offers to minimise any
// dialog whatever its hints say.)
TEST_P(DialogFrame, AsksForACloseButtonOnlyAndOneSize) {
    ClickMenuItem(GetParam().menuItem);
    const XWindow dialog = WaitForDialog(GetParam().caption);
    ASSERT_NE(dialog, 0u);
    std::string actions;
    ASSERT_TRUE(WaitUntil(10s,
                          [&] {
                              actions = Property(dialog, "_NET_WM_ALLOWED_ACTIONS");
                              return actions.find("_NET_WM_ACTION_CLOSE") != std::string::npos;
                          }))
        << "openbox never offered to close the dialog: " << actions;
    for (const char *refused : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT",
                                "_NET_WM_ACTION_RESIZE"}) {
        EXPECT_EQ(actions.find(refused), std::string::npos) << refused << " in " << actions;
    }

    constexpr unsigned long kFunctionsGiven = 0x1, kDecorationsGiven = 0x2;
    constexpr unsigned long kAll = 0x1, kResize = 0x2, kMinimize = 0x8, kMaximize = 0x10,
                            kClose = 0x20;
    constexpr unsigned long kMinimizeButton = 0x20, kMaximizeButton = 0x40;
    const std::string shown = Property(dialog, "_MOTIF_WM_HINTS");
    const std::vector<unsigned long> motif = MotifFields(shown);
    ASSERT_GE(motif.size(), 3u) << shown;
    EXPECT_EQ(motif[0] & (kFunctionsGiven | kDecorationsGiven), kFunctionsGiven | kDecorationsGiven)
        << shown;
    EXPECT_EQ(motif[1] & (kAll | kResize | kMinimize | kMaximize | kClose), kClose) << shown;
    EXPECT_EQ(motif[2] & (kAll | kMinimizeButton | kMaximizeButton), 0u) << shown;

    // The size the program asks for: as small as it is large.
    const std::string hints = Property(dialog, "WM_NORMAL_HINTS");
    const auto sizeAfter = [&](const std::string &label) {
        const size_t at = hints.find(label);
        return at == std::string::npos
                   ? std::string()
                   : hints.substr(at + label.size(), hints.find('\n', at) - at - label.size());
    };
    EXPECT_NE(sizeAfter("program specified minimum size: "), "") << hints;
    EXPECT_EQ(sizeAfter("program specified minimum size: "),
              sizeAfter("program specified maximum size: "))
        << hints;
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogFrame,
                         testing::Values(DialogCase{"Parameters", 1, "Parameters"},
                                         DialogCase{"Equation", 2, "Choose Equasion"}),
                         [](const testing::TestParamInfo<DialogCase> &info) {
                             return info.param.name;
                         });

INSTANTIATE_TEST_SUITE_P(Desktops, OnDesktop, testing::Values(Desktop::kBare, Desktop::kOpenbox),
                         DesktopName);
INSTANTIATE_TEST_SUITE_P(Desktops, OnDesktopDrawing,
                         testing::Values(Desktop::kBare, Desktop::kOpenbox), DesktopName);

}  // namespace
