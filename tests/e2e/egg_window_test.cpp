// The real egg program on a real X server, used as a user would: the menu bar clicked with
// the pointer, the caption read from the server, the window's pixels checked against
// egg-render's picture of the same client size, and a window manager's close request.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/e2e/x_session.h"
#include "tools/png_file.h"

namespace {

using namespace std::chrono_literals;

// The caption the window has at start, before any draw.
constexpr const char *kTitle = "Orbelin's Egg by Quellbrook";
// The caption that marks a completed draw; the tests poll for it or check it after the picture
// matches.
constexpr const char *kFinished = "***** FINISHED *****";
constexpr int kEggExtent = 373;  // the default egg, outline and grid, in pixels across

// The menu bar is not black at its left edge; the client area, before and after a default
// draw, is black there. So the client area starts below the last row that is not black.
int ClientTop(const RasterImage &window) {
    int top = window.height();
    while (top > 0 && window.pixel(0, top - 1) == PIXEL_BLACK) {
        --top;
    }
    return top;
}

RasterImage ClientPart(const RasterImage &window) {
    const int top = ClientTop(window);
    RasterImage client(window.width(), window.height() - top);
    for (int y = 0; y < client.height(); ++y) {
        for (int x = 0; x < client.width(); ++x) {
            client.buffer().at(x, y) = window.pixel(x, y + top);
        }
    }
    return client;
}

bool AllBlack(const RasterImage &image) {
    return std::all_of(image.pixels().begin(), image.pixels().end(),
                       [](Pixel p) { return p == PIXEL_BLACK; });
}

RasterImage EggRenderPicture(int width, int height) {
    const std::string path = "/tmp/egg-e2e-" + std::to_string(getpid()) + ".png";
    const RunResult run =
        RunProcess({EGG_RENDER_BINARY, "--size",
                    std::to_string(width) + "x" + std::to_string(height), "--output", path},
                   {}, 60s);
    RasterImage picture(0, 0);
    const std::string error = ReadPngFile(path, picture);
    std::filesystem::remove(path);
    EXPECT_TRUE(run.status.exited && run.status.code == 0) << run.err;
    EXPECT_EQ(error, "");
    return picture;
}

// The number of pixels that differ, and where the first one is.
std::string Difference(const RasterImage &actual, const RasterImage &expected) {
    if (actual.width() != expected.width() || actual.height() != expected.height()) {
        return "size " + std::to_string(actual.width()) + "x" + std::to_string(actual.height()) +
               " against " + std::to_string(expected.width()) + "x" +
               std::to_string(expected.height());
    }
    size_t count = 0;
    std::string first;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            if (actual.pixel(x, y) != expected.pixel(x, y) && count++ == 0) {
                first = " first at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        }
    }
    return count == 0 ? "" : std::to_string(count) + " pixels differ," + first;
}

class EggOnX : public testing::Test {
protected:
    void SetUp() override {
        egg_ = std::make_unique<Process>(std::vector<std::string>{EGG_BINARY},
                                         server_.ClientEnvironment());
        const std::optional<XWindow> found = tool_.FindWindow("^Orbelin's Egg", 20s);
        ASSERT_TRUE(found) << egg_->Stderr();
        window_ = *found;
        // Shown means painted: the menu bar above a black client area.
        ASSERT_TRUE(WaitUntil(10s, [&] {
            const RasterImage shown = x_.Grab(window_);
            const int top = ClientTop(shown);
            return top > 0 && top < shown.height();
        }));
    }

    // Picks "DRAW" on the menu bar, the first item, near its left end.
    void ClickDraw() {
        const int menuHeight = ClientTop(x_.Grab(window_));
        tool_.Click(window_, 20, menuHeight / 2);
    }

    // Waits until the client area shows egg-render's picture of its size.
    std::string WaitForEgg() {
        std::string difference = "nothing grabbed";
        WaitUntil(
            30s,
            [&] {
                const RasterImage client = ClientPart(x_.Grab(window_));
                if (client.width() == 0 || client.height() == 0) {
                    return false;
                }
                difference = Difference(client, EggRenderPicture(client.width(), client.height()));
                return difference.empty();
            },
            200ms);
        return difference;
    }

    XvfbServer server_;
    XConnection x_{server_.display()};
    XDoTool tool_{server_.display()};
    std::unique_ptr<Process> egg_;
    XWindow window_ = 0;
};

TEST_F(EggOnX, DrawShowsEggRenderPictureAndCloseRequestEndsWithZero) {
    EXPECT_EQ(tool_.WindowName(window_), kTitle);
    const RasterImage before = ClientPart(x_.Grab(window_));
    EXPECT_TRUE(AllBlack(before));
    // The client must be at least 373 + 40 = 413 pixels each way, so the whole default egg fits
    // with room around it.
    EXPECT_GE(before.width(), kEggExtent + 40);
    EXPECT_GE(before.height(), kEggExtent + 40);

    ClickDraw();
    // Grabbing waits for this caption, since a picture taken mid-draw would differ from the
    // finished one.
    EXPECT_TRUE(WaitUntil(30s, [&] { return tool_.WindowName(window_) == kFinished; }));
    const RasterImage after = ClientPart(x_.Grab(window_));
    EXPECT_EQ(Difference(after, EggRenderPicture(after.width(), after.height())), "");
    // Two wholly black pictures would also compare as equal, so the red and white counts prove
    // that something was drawn.
    const auto count = [&](Pixel p) {
        return std::count(after.pixels().begin(), after.pixels().end(), p);
    };
    EXPECT_GT(count(PixelFromColour(COLOUR_RED)), 0);
    EXPECT_GT(count(PixelFromColour(COLOUR_WHITE)), 0);

    x_.SendCloseRequest(window_);
    // An empty status means the deadline passed, so it must be tested before it is dereferenced.
    const std::optional<ExitStatus> status = egg_->WaitFor(15s);
    ASSERT_TRUE(status) << "still running after the close request";
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0) << egg_->Stderr();
}

TEST_F(EggOnX, ResizeBlanksTheClientAreaAndTheNextDrawFitsTheNewSize) {
    ClickDraw();
    ASSERT_EQ(WaitForEgg(), "");
    const XGeometry old = *x_.Geometry(window_);
    tool_.Resize(window_, old.width + 61, old.height + 37);
    // The width shows that the resize has arrived and the blackness that the old egg is gone;
    // either alone could hold too early. ClientPart cuts off rows only, so the client is as wide
    // as the window.
    EXPECT_TRUE(WaitUntil(10s, [&] {
        const RasterImage client = ClientPart(x_.Grab(window_));
        return client.width() == old.width + 61 && AllBlack(client);
    })) << "the client area is not a black one of the new width";

    ClickDraw();
    EXPECT_EQ(WaitForEgg(), "");
    EXPECT_EQ(tool_.WindowName(window_), kFinished);
}

struct StartupCase {
    const char *name;
    std::vector<EnvChange> env;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages.
void PrintTo(const StartupCase &startup, std::ostream *out) {
    *out << startup.name;
}

// Counts up from 700 to the first number with neither a socket nor a lock file: if either exists
// for 700, the answer is ":701".
std::string FreeDisplay() {
    for (int n = 700;; ++n) {
        const std::string number = std::to_string(n);
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + number) &&
            !std::filesystem::exists("/tmp/.X" + number + "-lock")) {
            return ":" + number;
        }
    }
}

class StartupWithoutDisplay : public testing::TestWithParam<StartupCase> {};

TEST_P(StartupWithoutDisplay, FailsWithOneLineAndExitCode255) {
    const RunResult run = RunProcess({EGG_BINARY}, GetParam().env, 30s);
    EXPECT_TRUE(run.status.exited) << "ended by signal " << run.status.code;
    EXPECT_EQ(run.status.code, 255);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(run.err.rfind("egg: cannot start: no usable display (", 0), 0u) << run.err;
}

// The first two cases force xcb so that an inherited platform choice cannot bypass the display;
// nullopt removes DISPLAY altogether.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartupWithoutDisplay,
    testing::Values(
        StartupCase{"DisplayUnset", {{"DISPLAY", std::nullopt}, {"QT_QPA_PLATFORM", "xcb"}}},
        StartupCase{"NoServerOnDisplay", {{"DISPLAY", FreeDisplay()}, {"QT_QPA_PLATFORM", "xcb"}}},
        StartupCase{"UnknownPlatform", {{"QT_QPA_PLATFORM", "no-such-platform"}}}),
    [](const testing::TestParamInfo<StartupCase> &info) { return info.param.name; });

}  // namespace
