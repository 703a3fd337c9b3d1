// The user's input on the headless system: queued for the frame, and taken by the event loop
// that runs; the screen and the clipboard are the system's own, in memory.
#include "tests/platform/window_driver.h"

#include <gtest/gtest.h>

#include "platform/headless/system.h"
#include "platform/key_text.h"
#include "platform/wnd.h"

namespace {

using headless::Input;

void QueueFor(CWnd &frame, Input input) {
    input.window = frame.GetSafeHwnd();
    ASSERT_NE(input.window, nullptr) << "no window for the input";
    headless::Queue(std::move(input));
}

}  // namespace

void ShowAndExpose(CWnd &frame) {
    frame.ShowWindow(SW_SHOW);
    frame.UpdateWindow();
}

bool ProcessEventsUntil(const std::function<bool()> &done, std::chrono::milliseconds) {
    // Without input to come, the loop ends once the queue is empty: nothing else can change.
    headless::SetInputSource(nullptr);
    headless::RunLoop(done);
    return done();
}

std::vector<std::string> MenuTexts(const CWnd &frame) {
    std::vector<std::string> texts;
    if (HWND window = frame.GetSafeHwnd()) {
        for (const MenuItemTemplate &item : window->menu) {
            texts.emplace_back(item.text);
        }
    }
    return texts;
}

void ChooseMenuItem(CWnd &frame, size_t index) {
    HWND window = frame.GetSafeHwnd();
    ASSERT_TRUE(window != nullptr && index < window->menu.size()) << "no menu item " << index;
    QueueFor(frame, {.kind = Input::Kind::kMenuCommand, .id = window->menu[index].id});
}

void PressKeys(CWnd &frame, const std::string &keys) {
    const std::optional<KeyChord> chord = ReadKeyText(keys);
    ASSERT_TRUE(chord.has_value()) << "no key " << keys;
    QueueFor(frame, {.kind = Input::Kind::kKey, .chord = *chord});
}

void ChooseContextMenuItem(CWnd &frame, int id) {
    QueueFor(frame, {.kind = Input::Kind::kContextCommand, .id = id});
}

void RequestClose(CWnd &frame) {
    QueueFor(frame, {.kind = Input::Kind::kClose});
}

bool ResizeClient(CWnd &frame, SIZE size) {
    QueueFor(frame, {.kind = Input::Kind::kResize, .width = size.cx, .height = size.cy});
    return ProcessEventsUntil([&] {
        RECT client{};
        frame.GetClientRect(&client);
        return client.right == size.cx && client.bottom == size.cy;
    });
}

RasterImage ScreenOfClient(const CWnd &frame) {
    const RasterImage *screen = headless::ScreenOf(frame.GetSafeHwnd());
    return screen != nullptr ? *screen : RasterImage(0, 0);
}

void ClearClipboard() {
    headless::TheClipboard() = {};
}

std::optional<std::string> ClipboardText() {
    return headless::TheClipboard().text;
}

std::optional<RasterImage> ClipboardPicture() {
    return headless::TheClipboard().picture;
}

struct PresentWatcher::Watch {};

PresentWatcher::PresentWatcher(CWnd &frame, std::function<void()> onPresent)
    : watch_(std::make_unique<Watch>()) {
    headless::SetPresentWatcher([window = frame.GetSafeHwnd(), onPresent](HWND presented) {
        if (presented == window) {
            onPresent();
        }
    });
}

PresentWatcher::~PresentWatcher() {
    headless::SetPresentWatcher(nullptr);
}
