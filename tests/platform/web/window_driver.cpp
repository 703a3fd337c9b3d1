// The user's input on the page: each action changes the fake page's document as the browser
// would and queues the events page.js sends (fake_page.js); the page's loop, CWinApp::Run, takes
// them. What the window shows (its menu, caption, canvas and the clipboard) is read from the
// document the layer's messages made.
#include "tests/platform/window_driver.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "platform/app.h"
#include "platform/web/page_client.h"
#include "platform/wnd.h"
#include "tests/platform/web/fake_page.h"

namespace {

// The canvas's R, G, B, A bytes as pixels.
RasterImage RasterOf(int width, int height, const std::vector<uint8_t> &rgba) {
    RasterImage raster(width, height);
    const PixelBuffer pixels = raster.buffer();
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t *at = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
            pixels.at(x, y) = 0xFF000000u | Pixel(at[0]) << 16 | Pixel(at[1]) << 8 | Pixel(at[2]);
        }
    }
    return raster;
}

bool IsPageWindow(const CWnd &frame) {
    return PageWindow() == &frame;
}

}  // namespace

void ShowAndExpose(CWnd &frame) {
    frame.ShowWindow(SW_SHOW);
    frame.UpdateWindow();
}

// The page's loop is CWinApp::Run. It runs until the page has nothing left queued that a
// script would answer, or done holds: a quit message then ends it. Nothing waits for a clock
// on the page, so the timeout never counts.
bool ProcessEventsUntil(const std::function<bool()> &done, std::chrono::milliseconds) {
    if (done()) {
        return true;
    }
    bool quitting = false;
    fake_page::InputSource outer;
    outer = fake_page::SetInputSource([&] {
        if (outer && outer()) {
            return true;
        }
        if (quitting) {
            return false;
        }
        quitting = true;
        PostQuitMessage(0);
        return true;
    });
    AfxGetApp()->Run();
    fake_page::SetInputSource(std::move(outer));
    return done();
}

std::vector<MenuItemSeen> MenuItems(const CWnd &frame) {
    std::vector<MenuItemSeen> items;
    if (IsPageWindow(frame)) {
        // Buttons, which the page disables while a draw runs.
        for (int i = 0, n = fake_page::Int("menuCount"); i < n; ++i) {
            items.push_back({.text = fake_page::Text("menuText", PageObject().Int("index", i)),
                             .enabled = fake_page::Int("drawRuns") == 0});
        }
    }
    return items;
}

std::vector<MenuItemSeen> ContextMenuItems(const CWnd &frame) {
    std::vector<MenuItemSeen> items;
    if (!IsPageWindow(frame)) {
        return items;
    }
    for (int i = 0, n = fake_page::Int("pictureCount"); i < n; ++i) {
        MenuItemSeen seen{.text = fake_page::Text("pictureText", PageObject().Int("index", i))};
        const int id = fake_page::Int("pictureId", PageObject().Int("index", i));
        const std::string key = fake_page::Text("keyOf", PageObject().Int("id", id));
        if (!key.empty()) {
            const int modifiers = fake_page::Int("keyModifiersOf", PageObject().Int("id", id));
            KeyChord chord{.ctrl = (modifiers & 1) != 0,
                           .shift = (modifiers & 2) != 0,
                           .alt = (modifiers & 4) != 0};
            if (key.size() > 1 && key[0] == 'f') {
                chord.function = std::stoi(key.substr(1));
            } else {
                chord.character = char(std::toupper(static_cast<unsigned char>(key[0])));
            }
            seen.keys = chord;
        }
        items.push_back(seen);
    }
    return items;
}

// The caption bar above the menu shows the window's caption as it stands.
std::string ShownTitle(const CWnd &frame) {
    return IsPageWindow(frame) ? fake_page::Text("caption") : std::string();
}

// The page is always shown.
bool IsShownOnScreen(const CWnd &frame) {
    return IsPageWindow(frame);
}

void ChooseMenuItem(CWnd &frame, size_t index) {
    ASSERT_TRUE(IsPageWindow(frame) && int(index) < fake_page::Int("menuCount"))
        << "no menu item " << index;
    fake_page::Int("chooseMenuItem", PageObject().Int("index", int64_t(index)));
}

void PressKeys(CWnd &frame, const std::string &keys) {
    const std::optional<KeyChord> chord = ReadKeyText(keys);
    ASSERT_TRUE(chord.has_value()) << "no key " << keys;
    ASSERT_TRUE(IsPageWindow(frame)) << "the frame is not the page's window";
    // KeyboardEvent.key: a letter as typed, lower case without Shift.
    const std::string key =
        chord->function != 0
            ? "F" + std::to_string(chord->function)
            : std::string(1,
                          chord->shift
                              ? chord->character
                              : char(std::tolower(static_cast<unsigned char>(chord->character))));
    fake_page::Int("pressKey", PageObject()
                                   .Text("key", key)
                                   .Bool("ctrl", chord->ctrl)
                                   .Bool("shift", chord->shift)
                                   .Bool("alt", chord->alt));
}

void ChooseContextMenuItem(CWnd &frame, int id) {
    ASSERT_TRUE(IsPageWindow(frame)) << "the frame is not the page's window";
    fake_page::Int("choosePictureCommand", PageObject().Int("id", id));
}

// Closing the page's tab ends the program with it; what stands for a close request during a
// draw is the page's Stop.
void RequestClose(CWnd &) {
    fake_page::Int("stop");
}

bool ResizeClient(CWnd &frame, SIZE size) {
    fake_page::Int(
        "resize",
        PageObject().Int("width", std::max(size.cx, 0)).Int("height", std::max(size.cy, 0)));
    return ProcessEventsUntil([&] {
        RECT client{};
        frame.GetClientRect(&client);
        return client.right == size.cx && client.bottom == size.cy;
    });
}

RasterImage ScreenOfClient(const CWnd &frame) {
    if (!IsPageWindow(frame)) {
        return RasterImage(0, 0);
    }
    return RasterOf(fake_page::Int("canvasWidth"), fake_page::Int("canvasHeight"),
                    fake_page::Bytes("canvasRgba"));
}

void ClearClipboard() {
    fake_page::Int("clearClipboard");
}

std::optional<std::string> ClipboardText() {
    if (fake_page::Int("clipboardHasText") == 0) {
        return std::nullopt;
    }
    return fake_page::Text("clipboardText");
}

std::optional<RasterImage> ClipboardPicture() {
    if (fake_page::Int("clipboardHasImage") == 0) {
        return std::nullopt;
    }
    return RasterOf(fake_page::Int("clipboardWidth"), fake_page::Int("clipboardHeight"),
                    fake_page::Bytes("clipboardRgba"));
}

// Closing the page's tab ends the program with it, so nothing asks the window to close; the
// page's save dialog asks only for the type of file, and the browser keeps the file among its
// downloads under the proposed name: there is no folder to refuse.
const SystemRules kSystemRules{.windowManagerClosesWindows = false,
                               .fileDialogTakesAName = false,
                               .fileDialogRefusesMissingFolders = false};

struct ModalScript::Play {
    std::vector<ModalStep> steps;
    size_t next = 0;
    fake_page::InputSource outer;
};

namespace {

ModalWindowSeen SeenOnTop() {
    const int serial = fake_page::Int("topSerial");
    auto field = [serial](const char *name) {
        return fake_page::Text("openField", PageObject().Int("serial", serial).Text("name", name));
    };
    ModalWindowSeen seen{.title = field("caption")};
    const std::string kind = fake_page::Text("topKind");
    if (kind == "messageBox") {
        seen.kind = ModalWindowSeen::Kind::kMessageBox;
        seen.text = field("text");
    } else if (kind == "saveAs") {
        seen.kind = ModalWindowSeen::Kind::kFileDialog;
        seen.filter = fake_page::Text("chosenTypeName");
        seen.asksToSave = true;
    }
    return seen;
}

// A name's extension among the types offered is the type chosen; any other keeps the first.
void ChooseTypeOf(const std::string &name) {
    const std::string extension = std::filesystem::path(name).extension().string();
    if (extension.size() > 1 &&
        fake_page::Int("offersType", PageObject().Text("extension", extension.substr(1)))) {
        fake_page::Int("chooseType", PageObject().Text("extension", extension.substr(1)));
    }
}

}  // namespace

ModalScript::ModalScript(std::vector<ModalStep> steps) : play_(std::make_unique<Play>()) {
    play_->steps = std::move(steps);
    // The page's modal windows are its message boxes and its save dialog; each waits in its loop
    // until it is answered, and the wait with nothing queued plays the next step.
    play_->outer = fake_page::SetInputSource([play = play_.get()] {
        const std::string kind = fake_page::Text("topKind");
        if (kind != "messageBox" && kind != "saveAs") {
            return play->outer && play->outer();
        }
        const ModalWindowSeen seen = SeenOnTop();
        ModalAnswer answer{.accept = false};
        const bool answered = play->next < play->steps.size();
        if (answered) {
            answer = play->steps[play->next++](seen);
        }
        if (kind == "messageBox") {
            const bool cancels =
                fake_page::Text("openField", PageObject()
                                                 .Int("serial", fake_page::Int("topSerial"))
                                                 .Text("name", "cancel")) == "true";
            fake_page::Int(
                "pressBoxButton",
                PageObject().Text("button", answer.accept || !cancels ? "OK" : "Cancel"));
        } else if (answer.accept) {
            ChooseTypeOf(answer.name);
            fake_page::Int("pressBoxButton", PageObject().Text("button", "Save"));
        } else {
            fake_page::Int("pressBoxButton", PageObject().Text("button", "Cancel"));
        }
        return true;
    });
}

ModalScript::~ModalScript() {
    fake_page::SetInputSource(std::move(play_->outer));
}

size_t ModalScript::played() const {
    return play_->next;
}

struct PresentWatcher::Watch {
    fake_page::PostWatcher outer;
};

// The client area's pixels reach the canvas as the picture and fill messages.
PresentWatcher::PresentWatcher(CWnd &frame, std::function<void()> onPresent)
    : watch_(std::make_unique<Watch>()) {
    watch_->outer =
        fake_page::SetPostWatcher([shown = IsPageWindow(frame), onPresent](std::string_view type) {
            if (shown && (type == "picture" || type == "fill")) {
                onPresent();
            }
        });
}

PresentWatcher::~PresentWatcher() {
    fake_page::SetPostWatcher(std::move(watch_->outer));
}
