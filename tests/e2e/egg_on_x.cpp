#include "tests/e2e/egg_on_x.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "tools/png_file.h"

using namespace std::chrono_literals;

int ClientTop(const RasterImage &window) {
    int top = window.height();
    while (top > 0 && window.pixel(0, top - 1) == PIXEL_BLACK) {
        --top;
    }
    return top;
}

RasterImage ClientPart(const RasterImage &window) {
    return ClientPart(window, ClientTop(window));
}

RasterImage ClientPart(const RasterImage &window, int top) {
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

RasterImage EggRenderPicture(int width, int height, const std::vector<std::string> &settings) {
    const std::string path = "/tmp/egg-e2e-" + std::to_string(getpid()) + ".png";
    std::vector<std::string> argv{EGG_RENDER_BINARY, "--size",
                                  std::to_string(width) + "x" + std::to_string(height), "--output",
                                  path};
    argv.insert(argv.end(), settings.begin(), settings.end());
    const RunResult run = RunProcess(argv, {}, 60s);
    RasterImage picture(0, 0);
    const std::string error = ReadPngFile(path, picture);
    std::filesystem::remove(path);
    EXPECT_TRUE(run.status.exited && run.status.code == 0) << run.err;
    EXPECT_EQ(error, "");
    return picture;
}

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

void EggOnX::SetUp() {
    std::vector<std::string> argv{EGG_BINARY};
    for (const std::string &argument : ProgramArguments())
        argv.push_back(argument);
    egg_ = std::make_unique<Process>(argv, server_.ClientEnvironment());
    const std::optional<XWindow> found = tool_.FindWindow("^Orbelin's Egg", 20s);
    ASSERT_TRUE(found) << egg_->Stderr();
    window_ = *found;
    // Shown means painted: the menu bar above a black client area.
    ASSERT_TRUE(WaitUntil(10s, [&] {
        const RasterImage shown = x_.Grab(window_);
        menuHeight_ = ClientTop(shown);
        return menuHeight_ > 0 && menuHeight_ < shown.height();
    }));
}

namespace {

bool IsDark(Pixel p) {
    return (p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF) < 3 * 128;
}

// The middles of the words on the menu bar: runs of columns with dark text pixels, split
// where more than a few columns in a row hold none (the gap between letters is smaller).
std::vector<int> MenuItemCentres(const RasterImage &window, int menuHeight) {
    constexpr int kWordGap = 6;
    std::vector<int> centres;
    int start = -1;
    int end = -1;
    for (int x = 0; x < window.width(); ++x) {
        bool text = false;
        for (int y = 0; y < menuHeight && !text; ++y) {
            text = IsDark(window.pixel(x, y));
        }
        if (!text) {
            continue;
        }
        if (start >= 0 && x - end > kWordGap) {
            centres.push_back((start + end) / 2);
            start = -1;
        }
        if (start < 0) {
            start = x;
        }
        end = x;
    }
    if (start >= 0) {
        centres.push_back((start + end) / 2);
    }
    return centres;
}

}  // namespace

void EggOnX::ClickMenuItem(int index) {
    const std::vector<int> centres = MenuItemCentres(x_.Grab(window_), menuHeight_);
    ASSERT_EQ(centres.size(), 3u) << "the menu bar should show three items";
    tool_.Click(window_, centres[static_cast<size_t>(index)], menuHeight_ / 2);
}

std::string EggOnX::WaitForEgg(const std::vector<std::string> &settings) {
    std::string difference = "nothing grabbed";
    WaitUntil(
        30s,
        [&] {
            const RasterImage client = GrabClient();
            if (client.width() == 0 || client.height() == 0) {
                return false;
            }
            difference =
                Difference(client, EggRenderPicture(client.width(), client.height(), settings));
            return difference.empty();
        },
        200ms);
    return difference;
}
