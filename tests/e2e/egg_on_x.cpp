/*
 * Starts the real program on an X display, drives its window with clicks and keys, and compares
 * what the window shows with the pictures egg-render makes for the same settings. SetUp has to run
 * first: it leaves window_ and menuHeight_, from which the later methods work out where to click
 * and which part of a grab is the client area. Progress is learned by polling the screen or the
 * clipboard until a condition holds or time runs out. An ASSERT that fails in a helper leaves only
 * that helper, so the test that called it goes on.
 */
#include "tests/e2e/egg_on_x.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "formats/png_file.h"
#include "res/program_resources.h"
#include "res/resource_ids.h"
#include "tests/support/failure_text.h"
#include "tests/support/png_reader.h"

using namespace std::chrono_literals;

// Climbs the leftmost pixel column from the bottom while it is black. With 300 rows, black from
// row 20 down, the result is 20; a wholly black column gives 0, and a bottom pixel of another
// colour gives the full height. A coloured pixel in that column of the client area would shift the
// result, so pass a known top to ClientPart once something may be drawn there.
int ClientTop(const RasterImage &window) {
    int top = window.height();
    while (top > 0 && window.pixel(0, top - 1) == kPixelBlack) {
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

// Holds for an empty image too, so a caller that needs a real picture must check the size as well.
bool AllBlack(const RasterImage &image) {
    return std::all_of(image.pixels().begin(), image.pixels().end(),
                       [](Pixel p) { return p == kPixelBlack; });
}

// Integer division turns each pixel into a block of scale by scale: at scale 2, columns 4 and 5
// both read source column 2.
RasterImage Scaled(const RasterImage &picture, int scale) {
    RasterImage scaled(scale * picture.width(), scale * picture.height());
    for (int y = 0; y < scaled.height(); ++y) {
        for (int x = 0; x < scaled.width(); ++x) {
            scaled.buffer().at(x, y) = picture.pixel(x / scale, y / scale);
        }
    }
    return scaled;
}

// The process id in the path keeps test processes running side by side from overwriting each
// other's picture. The file is removed before the checks, so a failed run leaves none behind.
RasterImage EggRenderPicture(int width, int height, const std::vector<std::string> &settings) {
    const std::string path = "/tmp/egg-e2e-" + std::to_string(getpid()) + ".png";
    std::vector<std::string> argv{EGG_RENDER_BINARY, "--size",
                                  std::to_string(width) + "x" + std::to_string(height), "--output",
                                  path};
    argv.insert(argv.end(), settings.begin(), settings.end());
    const RunResult run = RunProcess(argv, {}, 60s);
    RasterImage picture(0, 0);
    const std::string error = FailureOf(ReadPngFile(path, picture));
    std::filesystem::remove(path);
    EXPECT_TRUE(run.status.exited && run.status.code == 0) << run.err;
    EXPECT_EQ(error, "");
    return picture;
}

// Folder, program folder and command reach the shell as $0, $1 and $2, so spaces or quotes in the
// paths need no escaping. Only the command goes through eval, which reads its quoting as a typed
// line's, and the changed PATH makes it find the egg-render of this build first.
RunResult RunCopiedCommand(const std::string &command, const std::filesystem::path &folder) {
    const std::string bin = std::filesystem::path(EGG_RENDER_BINARY).parent_path().string();
    return RunProcess({"/bin/sh", "-c", "cd \"$0\" && PATH=\"$1:$PATH\" && eval \"$2\"",
                       folder.string(), bin, command},
                      {}, 60s);
}

std::string FileBytes(const std::filesystem::path &path) {
    return ReadWholeFile(path.string());
}

// An empty result means equal. Sizes are compared first, because the pixel loop reads both images
// at the same coordinates.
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
            // The count rises only for pixels that differ, and the old value 0 marks the first of
            // them.
            if (actual.pixel(x, y) != expected.pixel(x, y) && count++ == 0) {
                first = " first at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        }
    }
    return count == 0 ? "" : std::to_string(count) + " pixels differ," + first;
}

std::string DesktopName(const testing::TestParamInfo<Desktop> &info) {
    return info.param == Desktop::kOpenbox ? "Openbox" : "Bare";
}

ScratchFolder::ScratchFolder(const std::string &prefix) {
    std::string name = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    // mkdtemp writes the name it chose over the six X's in place, so the string must be a writable
    // copy.
    if (mkdtemp(name.data()) == nullptr) {
        throw std::runtime_error("cannot make a folder " + name);
    }
    path_ = name;
}

ScratchFolder::~ScratchFolder() {
    // The overload with an error code reports a failed removal there instead of throwing, which in
    // a destructor would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// Members are initialised in the order the class declares them, so ownServer_ must stay declared
// before display_, which is read from it.
EggOnX::EggOnX() : ownServer_(std::make_unique<XvfbServer>()), display_(ownServer_->display()) {}

EggOnX::EggOnX(int screenWidth, int screenHeight)
    : ownServer_(std::make_unique<XvfbServer>(screenWidth, screenHeight)),
      display_(ownServer_->display()) {}

// Leaves ownServer_ null, and SetUp then starts no window manager, whatever desktop() says.
EggOnX::EggOnX(std::string sharedDisplay) : display_(std::move(sharedDisplay)) {}

std::vector<std::string> EggOnX::ProgramCommand() const {
    // A run can be pointed at another build of the program, as the sanitized runs are.
    const char *underTest = std::getenv("EGG_UNDER_TEST");
    std::vector<std::string> argv{underTest != nullptr ? underTest : EGG_BINARY};
    for (const std::string &argument : ProgramArguments())
        argv.push_back(argument);
    return argv;
}

void EggOnX::SetUp() {
    if (desktop() == Desktop::kOpenbox && ownServer_ != nullptr) {
        windowManager_ = std::make_unique<OpenboxSession>(display_);
    }
    std::vector<EnvChange> env = XClientEnvironment(display_);
    env.push_back({"XDG_CONFIG_HOME", config_.path().string()});
    for (const EnvChange &change : ProgramEnvironment())
        env.push_back(change);
    egg_ = std::make_unique<Process>(ProgramCommand(), env);
    const std::optional<XWindow> found = tool_.FindWindow("^Orbelin's Egg", 20s);
    ASSERT_TRUE(found)
        << egg_->Stderr() << (windowManager_ ? windowManager_->State() : std::string())
        << RunProcess({"/usr/bin/xwininfo", "-root", "-tree"}, {{"DISPLAY", display_}}, 10s).out;
    window_ = *found;
    // Shown means painted: the menu bar above a black client area.
    ASSERT_TRUE(WaitUntil(10s, [&] {
        // Each poll stores menuHeight_ anew, and the one that succeeds leaves the value the other
        // methods use. The bounds reject a left column that is still all black (0) and one whose
        // bottom pixel is not black yet (the full height).
        const RasterImage shown = x_.Grab(window_);
        menuHeight_ = ClientTop(shown);
        return menuHeight_ > 0 && menuHeight_ < shown.height();
    }));
}

namespace {

// Dark means the three channels average below 128: 0x7F7F7F sums to 381 and counts, 0x808080 sums
// to 384 and does not.
bool IsDark(Pixel p) {
    return (p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF) < 3 * 128;
}

// Both ends belong to the run, so a single index has first equal to last.
struct Span {
    int first;
    int last;
    int middle() const { return (first + last) / 2; }
};

// The runs of indices at which `dark` holds, split where more than `gap` in a row do not.
template <typename Dark>
std::vector<Span> RunsOf(int count, int gap, Dark &&dark) {
    std::vector<Span> runs;
    for (int i = 0; i < count; ++i) {
        if (!dark(i)) {
            continue;
        }
        // The distance is between indices that hold: with a gap of 6, hits at 10 and 16 share a
        // run, while 17 after 10 opens a new one. With a gap of 1, a single miss splits.
        if (runs.empty() || i - runs.back().last > gap) {
            runs.push_back({i, i});
        }
        runs.back().last = i;
    }
    return runs;
}

// The middles of the words on the menu bar, row by row: bands of pixel rows that hold dark
// text, and in each band runs of columns with text, split where more than a few columns in a
// row hold none (the gap between letters is smaller).
std::vector<std::pair<int, int>> MenuItemCentres(const RasterImage &window, int menuHeight) {
    constexpr int kWordGap = 6;
    const auto rowHasText = [&](int y) {
        for (int x = 0; x < window.width(); ++x) {
            if (IsDark(window.pixel(x, y))) {
                return true;
            }
        }
        return false;
    };
    std::vector<std::pair<int, int>> centres;
    for (const Span &band : RunsOf(menuHeight, 1, rowHasText)) {
        // Looks only at the rows of this band, so words in another row of a wrapped menu bar
        // cannot join these.
        const auto columnHasText = [&](int x) {
            for (int y = band.first; y <= band.last; ++y) {
                if (IsDark(window.pixel(x, y))) {
                    return true;
                }
            }
            return false;
        };
        for (const Span &word : RunsOf(window.width(), kWordGap, columnHasText)) {
            centres.emplace_back(word.middle(), band.middle());
        }
    }
    return centres;
}

}  // namespace

std::vector<std::pair<int, int>> EggOnX::MenuItemMiddles() {
    return MenuItemCentres(x_.Grab(window_), menuHeight_);
}

// The index counts from 0, left to right and row by row, and must be below 3. The count is
// asserted before the lookup, so a misread menu bar fails here instead of clicking the wrong
// place.
void EggOnX::ClickMenuItem(int index) {
    const std::vector<std::pair<int, int>> centres = MenuItemCentres(x_.Grab(window_), menuHeight_);
    ASSERT_EQ(centres.size(), 3u) << "the menu bar should show three items";
    const auto [x, y] = centres[static_cast<size_t>(index)];
    tool_.Click(window_, x, y);
}

// Returns an empty string on a match, otherwise the last difference seen. The expected picture is
// rendered again on each poll at the size the client area has then, so a resize under way does no
// harm; as that runs egg-render every time, the polls are spaced wider.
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

// Gives 0 after a failure that does not stop the test, so callers check for 0 before using the
// window. The anchors keep a longer title that contains the caption from matching.
XWindow EggOnX::WaitForDialog(const char *caption) {
    const std::optional<XWindow> found = tool_.FindWindow(std::string("^") + caption + "$", 10s);
    EXPECT_TRUE(found) << "no dialog \"" << caption << "\"";
    return found.value_or(0);
}

std::optional<std::string> EggOnX::Clipboard(const char *type) {
    const RunResult run =
        RunProcess({"/usr/bin/xclip", "-selection", "clipboard", "-t", type, "-o"},
                   {{"DISPLAY", display_}}, 10s);
    if (!run.status.exited || run.status.code != 0 || run.out.empty()) {
        return std::nullopt;
    }
    return run.out;
}

// When time runs out this returns whatever was read last, which may be other text or nothing.
std::optional<std::string> EggOnX::WaitForCopiedCommand() {
    std::optional<std::string> command;
    WaitUntil(10s, [&] {
        command = Clipboard("UTF8_STRING");
        return command && command->starts_with("egg-render ");
    });
    return command;
}

// Width and height are amounts to add. A 640x480 window with a 20 pixel menu bar, grown by 100 and
// 50, must show a client area of 740x510. The size is tested along with the blackness, so the old,
// smaller picture cannot pass.
bool EggOnX::GrowUntilBlack(int width, int height) {
    const std::optional<XGeometry> old = x_.Geometry(window_);
    if (!old)
        return false;
    tool_.Resize(window_, old->width + width, old->height + height);
    return WaitUntil(20s, [&] {
        const RasterImage client = GrabClient();
        return client.width() == old->width + width &&
               client.height() == old->height + height - menuHeight_ && AllBlack(client);
    });
}

std::optional<std::string> EggOnX::CopyCommandFromTheMenu(const std::string &before) {
    tool_.Click(window_, 60, menuHeight_ + 60, 3);
    for (const char *key : CopyCommandMenuKeys())
        tool_.Key(key);
    tool_.Key("Return");
    std::optional<std::string> command;
    // The clipboard may still hold the previous command, which satisfies the inner wait at once;
    // only the comparison with the earlier text shows that a new one has arrived.
    WaitUntil(10s, [&] { return (command = WaitForCopiedCommand()) && *command != before; });
    return command;
}

// Call this once the busy caption is showing: any other caption ends the long wait at once and
// leaves only the time WaitForDialog allows. The dialog is looked for too, since it may open while
// the caption still says busy.
XWindow EggOnX::WaitForDialogAfterDraw(const char *caption, const char *busyCaption) {
    const std::string name = std::string("^") + caption + "$";
    WaitUntil(
        120s,
        [&] {
            return tool_.WindowName(window_) != busyCaption ||
                   tool_.FindWindow(name, 0ms).has_value();
        },
        100ms);
    return WaitForDialog(caption);
}

bool EggOnX::WaitUntilClosed(XWindow dialog) {
    return WaitUntil(10s, [&] { return x_.Grab(dialog).width() == 0; });
}

void EggOnX::ExpectEndsWithZero(std::chrono::milliseconds timeout, const char *after) {
    const std::optional<ExitStatus> status = egg_->WaitFor(timeout);
    ASSERT_TRUE(status) << "still running after " << after;
    // When the program did not exit by itself, the code is the signal's number, so this is checked
    // before the code is read as an exit status.
    EXPECT_TRUE(status->exited) << "ended by signal " << status->code;
    EXPECT_EQ(status->code, 0) << egg_->Stderr();
}

void EggOnX::ClickControl(XWindow dialog, int templateId, int controlId) {
    const DialogTemplate &dialogTemplate = *FindDialogTemplate(ProgramDialogs(), templateId);
    const auto control = std::ranges::find(dialogTemplate.controls, controlId, &DialogControl::id);
    ASSERT_NE(control, dialogTemplate.controls.end());
    const std::optional<XGeometry> size = x_.Geometry(dialog);
    ASSERT_TRUE(size);
    const DialogRect &du = control->rect;
    // Doubling both sides keeps the half unit of the middle until the one division. For x 10, cx
    // 5, a template 100 wide and a dialog of 200 pixels, this gives 25 * 200 / 200 = 25; halving
    // first would give 24.
    tool_.Click(dialog, (2 * du.x + du.cx) * size->width / (2 * dialogTemplate.rect.cx),
                (2 * du.y + du.cy) * size->height / (2 * dialogTemplate.rect.cy));
}

// The click moves the focus to the field, and selecting all makes the typed text replace the old.
// Controls are looked up in the Parameters template only.
void EggOnX::Retype(XWindow dialog, int controlId, const std::string &text) {
    ClickControl(dialog, IDD_PARAMETERS, controlId);
    tool_.Key(SelectAllKeys());
    tool_.Type(text);
}

void EggOnX::SetResolutionAndRadius(const std::string &resolution, const std::string &radius) {
    ClickMenuItem(1);
    const XWindow parameters = WaitForDialog("Parameters");
    ASSERT_NE(parameters, 0u);
    Retype(parameters, IDC_RESOLUTION, resolution);
    Retype(parameters, IDC_RADIUS, radius);
    tool_.Key("Return");
    // Waiting for the close matters to callers that click "DRAW" next, as the main window takes no
    // input while the dialog is open.
    ASSERT_TRUE(WaitUntilClosed(parameters)) << "OK did not close the dialog";
}
