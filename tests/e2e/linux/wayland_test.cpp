// egg as a native Wayland client: Weston runs nested in a window of an X server of the test's
// own, which shows the test what Weston puts on its output and takes the pointer and the keys
// from it. Qt draws the title bar itself there, and the protocol log (WAYLAND_DEBUG) tells what
// the program sent and when. Each test runs at output scale 1 and 2.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "formats/png_file.h"
#include "tests/e2e/egg_on_x.h"
#include "tests/support/failure_text.h"
#include "tests/support/png_reader.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char *kSocket = "egg-weston";

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom past the last pixel
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

// The client area before a draw: the rows that hold a long run of pure black, and that run.
Box BlackClientArea(const RasterImage &shown, int shortest) {
    Box box{};
    for (int y = 0; y < shown.height(); ++y) {
        int bestStart = 0, bestLength = 0;
        for (int x = 0; x < shown.width();) {
            int end = x;
            while (end < shown.width() && shown.pixel(end, y) == kPixelBlack)
                ++end;
            if (end - x > bestLength) {
                bestStart = x;
                bestLength = end - x;
            }
            x = end + 1;
        }
        if (bestLength < shortest)
            continue;
        if (box.width() == 0)
            box = {bestStart, y, bestStart + bestLength, y};
        if (bestStart != box.left || bestStart + bestLength != box.right)
            continue;
        box.bottom = y + 1;
    }
    return box;
}

RasterImage Part(const RasterImage &shown, const Box &box) {
    RasterImage part(box.width(), box.height());
    for (int y = 0; y < box.height(); ++y)
        for (int x = 0; x < box.width(); ++x)
            part.buffer().at(x, y) = shown.pixel(box.left + x, box.top + y);
    return part;
}

class EggOnWeston : public testing::TestWithParam<int> {
protected:
    int scale() const { return GetParam(); }

    void SetUp() override {
        chmod(runtime_.path().c_str(), 0700);
        weston_ = std::make_unique<Process>(
            std::vector<std::string>{
                "/usr/bin/weston", "--backend=x11-backend.so", "--use-pixman", "--width=800",
                "--height=650", "--scale=" + std::to_string(scale()),
                std::string("--socket=") + kSocket, "--idle-time=0", "--no-config"},
            std::vector<EnvChange>{{"DISPLAY", server_.display()},
                                   {"XDG_RUNTIME_DIR", runtime_.path().string()},
                                   {"WAYLAND_DISPLAY", std::nullopt}});
        // Weston names its output's X window in its log.
        std::smatch window;
        ASSERT_TRUE(WaitUntil(20s,
                              [&] {
                                  static const std::regex named(
                                      R"(x11 output \d+x\d+, window id (\d+))");
                                  const std::string log = weston_->Stderr();
                                  if (!std::regex_search(log, window, named))
                                      return false;
                                  output_ = XWindow(std::stoul(window[1].str()));
                                  return x_.Grab(output_).width() > 0;
                              }))
            << "Weston did not open its output: " << weston_->Stderr();
        ASSERT_TRUE(WaitUntil(20s, [&] { return fs::exists(runtime_.path() / kSocket); }))
            << "Weston did not listen: " << weston_->Stderr();
        // Weston's x11 backend gives its seat the pointer only when the X pointer enters its
        // window. The pointer starts at the middle of the screen, which the window of a scaled
        // output covers, so it is put off the window first.
        const RasterImage output = x_.Grab(output_);
        ASSERT_LT(output.width(), kScreenWidth) << "no room beside Weston's output";
        RunProcess({"/usr/bin/xdotool", "mousemove", std::to_string(kScreenWidth - 1),
                    std::to_string(kScreenHeight - 1)},
                   {{"DISPLAY", server_.display()}}, 10s);

        egg_ = std::make_unique<Process>(
            std::vector<std::string>{EGG_BINARY},
            std::vector<EnvChange>{{"DISPLAY", std::nullopt},
                                   {"QT_QPA_PLATFORM", "wayland"},
                                   {"WAYLAND_DISPLAY", kSocket},
                                   {"XDG_RUNTIME_DIR", runtime_.path().string()},
                                   {"XDG_CONFIG_HOME", config_.path().string()},
                                   {"WAYLAND_DEBUG", "client"}});
        // Shown: a black client area of the default size, or larger, on Weston's output.
        // Weston's output is black all over until its desktop is drawn.
        ASSERT_TRUE(WaitUntil(20s,
                              [&] {
                                  const RasterImage shown = x_.Grab(output_);
                                  client_ = BlackClientArea(shown, 300 * scale());
                                  return client_.width() < shown.width() &&
                                         client_.height() >= 300 * scale();
                              }))
            << "no window on Weston's output\n"
            << egg_->Stderr().substr(0, 4000) << weston_->Stderr();
    }

    // The protocol log of the program, one message a line.
    std::string Log() const { return egg_->Stderr(); }

    void MovePointer(int x, int y, bool click) {
        std::vector<std::string> argv{"/usr/bin/xdotool", "mousemove",
                                      "--window",         std::to_string(output_),
                                      std::to_string(x),  std::to_string(y)};
        if (click) {
            argv.insert(argv.end(), {"click", "1"});
        }
        RunProcess(argv, {{"DISPLAY", server_.display()}}, 10s);
    }

    // Clicks "DRAW", the first item of the menu bar just above the client area, until the draw
    // starts: Weston may pass over a click while it fades its output in.
    bool ClickDraw() {
        return WaitUntil(20s, [&] {
            MovePointer(client_.left + 22 * scale(), client_.top - 10 * scale(), true);
            return WaitUntil(2s, [&] { return Log().find(kBusy) != std::string::npos; });
        });
    }

    // The pointer's events in the protocol log, the last few.
    std::string PointerEvents() const {
        std::istringstream in(Log());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            if (line.find("wl_pointer@") != std::string::npos)
                lines.push_back(line);
        std::string last;
        for (size_t i = lines.size() > 12 ? lines.size() - 12 : 0; i < lines.size(); ++i)
            last += lines[i] + "\n";
        return last;
    }

    // Clicks DRAW and waits for the draw's end, as the program's caption tells it.
    void Draw() {
        ASSERT_TRUE(ClickDraw())
            << "DRAW did not start a draw; the pointer as the program saw it:\n"
            << PointerEvents();
        ASSERT_TRUE(WaitUntil(30s, [&] { return Log().find(kFinished) != std::string::npos; }))
            << "the draw did not finish:\n"
            << Log().substr(0, 4000);
    }

    // The number of the program's main window's surface in the protocol log.
    std::string WindowSurface() const {
        std::smatch surface;
        const std::string log = Log();
        if (!std::regex_search(
                log, surface,
                std::regex(R"(get_xdg_surface\(new id xdg_surface@\d+, wl_surface@(\d+)\))")))
            return "";
        return surface[1].str();
    }

    // The surface that has the keyboard, as the program was last told; empty when none has.
    std::string KeyboardSurface() const {
        static const std::regex event(R"(wl_keyboard@\d+\.(enter|leave)\(\d+, wl_surface@(\d+))");
        std::istringstream in(Log());
        std::string surface;
        std::smatch match;
        for (std::string line; std::getline(in, line);)
            if (line.find("wl_keyboard@") != std::string::npos &&
                std::regex_search(line, match, event))
                surface = match[1] == "enter" ? match[2].str() : "";
        return surface;
    }

    // Clicks the client area, which does nothing there but give the window the keys, and waits
    // until the program has them.
    bool FocusClient() {
        MovePointer(client_.left + 40 * scale(), client_.top + 40 * scale(), true);
        const std::string window = WindowSurface();
        return WaitUntil(10s, [&] { return !window.empty() && KeyboardSurface() == window; });
    }

    // What the Wayland clipboard offers as this type, or nothing when no one offers it.
    std::optional<std::string> Clipboard(const char *type) {
        const RunResult run = RunProcess({"/usr/bin/wl-paste", "--no-newline", "--type", type},
                                         {{"WAYLAND_DISPLAY", kSocket},
                                          {"XDG_RUNTIME_DIR", runtime_.path().string()},
                                          {"DISPLAY", std::nullopt}},
                                         10s);
        if (!run.status.exited || run.status.code != 0)
            return std::nullopt;
        return run.out;
    }

    RasterImage ReadPicture(const fs::path &path) {
        RasterImage picture(0, 0);
        EXPECT_EQ(FailureOf(ReadPngFile(path.string(), picture)), "") << path;
        return picture;
    }

    static constexpr const char *kBusy = "set_title(\"Don't Bother me. I'm Coloring my Egg !!!\")";
    static constexpr const char *kFinished = "set_title(\"***** FINISHED *****\")";
    static constexpr int kScreenWidth = 2048, kScreenHeight = 1600;

    XvfbServer server_{kScreenWidth, kScreenHeight};
    ScratchFolder runtime_{"egg-weston-runtime-"};
    ScratchFolder config_{"egg-weston-config-"};
    ScratchFolder files_{"egg-weston-files-"};
    XConnection x_{server_.display()};
    XDoTool tool_{server_.display()};
    std::unique_ptr<Process> weston_;
    std::unique_ptr<Process> egg_;
    XWindow output_ = 0;
    Box client_;
};

// The caption a draw ends on reaches the screen at once, with no input to make a frame: the
// window's surface is committed after the title is set, and nothing came in between. The
// picture shown is egg-render's, each pixel a scale x scale block.
TEST_P(EggOnWeston, TheFinishedCaptionAndThePictureShowWithNoInput) {
    ASSERT_NO_FATAL_FAILURE(Draw());
    const std::string surface = WindowSurface();
    ASSERT_NE(surface, "") << "no window surface in the log";
    const std::string commit = "-> wl_surface@" + surface + ".commit()";
    std::string after;
    EXPECT_TRUE(WaitUntil(10s,
                          [&] {
                              const std::string now = Log();
                              after = now.substr(now.rfind(kFinished));
                              return after.find(commit) != std::string::npos;
                          }))
        << "no commit of the window after the caption:\n"
        << after;
    const std::string beforeCommit = after.substr(0, after.find(commit));
    for (const char *input : {"wl_pointer@", "wl_keyboard@"}) {
        EXPECT_EQ(beforeCommit.find(input), std::string::npos) << "input came before the frame:\n"
                                                               << beforeCommit;
    }

    // The pointer off the window, so that its cursor hides nothing of the picture.
    MovePointer(2, x_.Grab(output_).height() - 2, false);
    EXPECT_EQ(client_.width(), 520 * scale()) << "the default client area, 520 wide, scaled";
    ASSERT_EQ(client_.width() % scale(), 0);
    ASSERT_EQ(client_.height() % scale(), 0);
    const RasterImage picture =
        EggRenderPicture(client_.width() / scale(), client_.height() / scale());
    std::string difference;
    EXPECT_TRUE(WaitUntil(10s, [&] {
        difference = Difference(Part(x_.Grab(output_), client_), Scaled(picture, scale()));
        return difference.empty();
    })) << difference;
}

// Ctrl+C and Ctrl+S give the picture at the client area's own size, whatever the output's
// scale: egg-render's picture, pixel for pixel.
TEST_P(EggOnWeston, CopyAndSaveGiveEggRendersPictureAtItsOwnSize) {
    ASSERT_NO_FATAL_FAILURE(Draw());
    ASSERT_EQ(client_.width() % scale(), 0);
    ASSERT_EQ(client_.height() % scale(), 0);
    const RasterImage picture =
        EggRenderPicture(client_.width() / scale(), client_.height() / scale());

    ASSERT_TRUE(FocusClient()) << "the window never got the keyboard";
    tool_.Key("ctrl+c");
    std::optional<std::string> png;
    ASSERT_TRUE(WaitUntil(10s, [&] { return (png = Clipboard("image/png")).has_value(); }))
        << "no image/png on the clipboard";
    const fs::path copied = files_.path() / "copied.png";
    std::ofstream(copied, std::ios::binary) << *png;
    EXPECT_EQ(Difference(ReadPicture(copied), picture), "") << "the copied picture";

    // The file dialog is a window of its own, which takes the keyboard once it shows.
    ASSERT_TRUE(FocusClient()) << "the window never got the keyboard back";
    const size_t before = Log().size();
    tool_.Key("ctrl+s");
    const std::string window = WindowSurface();
    ASSERT_TRUE(WaitUntil(10s, [&] {
        const std::string keys = KeyboardSurface();
        return Log().find("set_title(\"Save Picture\")", before) != std::string::npos &&
               !keys.empty() && keys != window;
    })) << "no \"Save Picture\" dialog with the keyboard";
    const fs::path saved = files_.path() / "drawn.png";
    tool_.Key("ctrl+a");
    tool_.Type(saved.string());
    tool_.Key("Return");
    // The dialog's completer lists the folders the typed path could go on into (in /tmp, other
    // tests' too) and, while its list shows, takes a Return to close it, as it would a user's:
    // a user presses Return again, and so does the test, while the dialog keeps the keyboard.
    if (!WaitUntil(3s, [&] { return fs::exists(saved); })) {
        const std::string keys = KeyboardSurface();
        if (!keys.empty() && keys != window) {
            tool_.Key("Return");
        }
    }
    ASSERT_TRUE(WaitUntil(10s, [&] { return fs::exists(saved); }))
        << "no " << saved << "; the keyboard is with "
        << (KeyboardSurface() == window ? "the window" : "another surface");
    EXPECT_EQ(Difference(ReadPicture(saved), picture), "") << "the saved picture";
}

INSTANTIATE_TEST_SUITE_P(Scales, EggOnWeston, testing::Values(1, 2),
                         [](const testing::TestParamInfo<int> &info) {
                             return "Scale" + std::to_string(info.param);
                         });

}  // namespace
