// The user's input on the headless system: queued for the frame, and taken by the event loop
// that runs; the screen and the clipboard are the system's own, in memory.
#include "tests/platform/window_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/headless/system.h"
#include "platform/key_text.h"
#include "platform/wnd.h"

namespace {

using headless::Input;

// Turns a test's gestures into input records queued under the frame's window handle; they take
// effect when the event loop runs, not when the gesture is made. What is on show is read straight
// from the window's own record, the system's screen and its clipboard. ModalScript and
// PresentWatcher each register a callback with the system and withdraw it in their destructors.
// The script's callback answers the topmost modal window whenever the loop has run out of queued
// input.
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
    // Once the queue is empty and no script gives input, nothing else can change: the loop ends.
    headless::RunLoop(done);
    // Asks again after the loop, so the result says whether the condition holds and not merely
    // that the loop has ended. A condition that is always false just drains the queue and gives
    // false.
    return done();
}

std::vector<MenuItemSeen> MenuItems(const CWnd &frame) {
    std::vector<MenuItemSeen> items;
    if (HWND window = frame.GetSafeHwnd()) {
        for (const MenuItemTemplate &item : window->menu) {
            // The system's menus hold plain items, which the layer's templates are.
            items.push_back({.text = item.text});
        }
    }
    return items;
}

std::vector<MenuItemSeen> ContextMenuItems(const CWnd &frame) {
    std::vector<MenuItemSeen> items;
    if (HWND window = frame.GetSafeHwnd()) {
        for (const MenuItemTemplate &item : window->contextMenu) {
            MenuItemSeen seen{.text = item.text};
            // An item that no key names keeps its empty key; if several keys name it, the last one
            // in the table is shown.
            for (const headless::KeyCommand &key : window->keys) {
                if (key.id == item.id) {
                    seen.keys = key.chord;
                }
            }
            items.push_back(seen);
        }
    }
    return items;
}

std::string ShownTitle(const CWnd &frame) {
    HWND window = frame.GetSafeHwnd();
    return window != nullptr ? window->caption : std::string();
}

bool IsShownOnScreen(const CWnd &frame) {
    HWND window = frame.GetSafeHwnd();
    return window != nullptr && window->visible;
}

void ChooseMenuItem(CWnd &frame, size_t index) {
    HWND window = frame.GetSafeHwnd();
    // The size is checked before the index is used below. A failed assertion leaves this function
    // only, with nothing queued, and the test goes on.
    ASSERT_TRUE(window != nullptr && index < window->menu.size()) << "no menu item " << index;
    QueueFor(frame, {.kind = Input::Kind::kMenuCommand, .id = window->menu[index].id});
}

void PressKeys(CWnd &frame, const std::string &keys) {
    // Read by the same code as the accelerator tables, so a test writes a key just as a table
    // does.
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
    // Queuing changes nothing yet, so the loop runs until the client rectangle has the new size;
    // the result is false if it never gets it.
    return ProcessEventsUntil([&] {
        RECT client{};
        frame.GetClientRect(&client);
        return client.right == size.cx && client.bottom == size.cy;
    });
}

RasterImage ScreenOfClient(const CWnd &frame) {
    // The caller gets a copy that later drawing does not change, or an empty 0 by 0 picture where
    // there is no screen.
    const RasterImage *screen = headless::ScreenOf(frame.GetSafeHwnd());
    return screen != nullptr ? *screen : RasterImage(0, 0);
}

void ClearClipboard() {
    // Assigning a fresh value drops the text and the picture together.
    headless::TheClipboard() = {};
}

std::optional<std::string> ClipboardText() {
    return headless::TheClipboard().text;
}

std::optional<RasterImage> ClipboardPicture() {
    return headless::TheClipboard().picture;
}

const SystemRules kSystemRules{};

// The steps and the index of the next one. It lives on the heap because the input source keeps a
// plain pointer to it, which must stay valid for as long as the source is set.
struct ModalScript::Play {
    std::vector<ModalStep> steps;
    size_t next = 0;
};

ModalScript::ModalScript(std::vector<ModalStep> steps) : play_(std::make_unique<Play>()) {
    play_->steps = std::move(steps);
    // Each modal window the layer opens runs its loop until it is answered: the loop asks for
    // input once it has handled what was queued, and the answer ends the window.
    headless::SetInputSource([play = play_.get()] {
        HWND top = headless::TopModalWindow();
        // No modal window is open, so the script has no input to give.
        if (top == nullptr) {
            return false;
        }
        ModalWindowSeen seen{.title = top->caption};
        if (top->kind == headless::WindowKind::kFileDialog) {
            seen.kind = ModalWindowSeen::Kind::kFileDialog;
            seen.text = top->proposed;
            seen.directory = std::filesystem::current_path().string();
            seen.filter = top->filter;
            seen.asksToSave = true;
            seen.textFocused = true;
        } else if (top->kind == headless::WindowKind::kMessageBox) {
            seen.kind = ModalWindowSeen::Kind::kMessageBox;
            seen.text = top->text;
        }
        // Once the steps are used up, a further modal window is declined, so it cannot keep its
        // loop running; played() does not count it.
        ModalAnswer answer{.accept = false};
        if (play->next < play->steps.size()) {
            answer = play->steps[play->next++](seen);
        }
        Input input{.kind = Input::Kind::kDialogKey, .window = top};
        if (top->kind == headless::WindowKind::kMessageBox) {
            // A message box without a Cancel button can only be answered with OK, so declining it
            // clicks IDOK as well.
            const bool cancels = std::ranges::any_of(
                top->controls, [](const auto &control) { return control->id == IDCANCEL; });
            input.kind = Input::Kind::kClick;
            input.id = answer.accept || !cancels ? IDOK : IDCANCEL;
        } else if (answer.accept && top->kind == headless::WindowKind::kFileDialog) {
            input.kind = Input::Kind::kChoose;
            // An accepting answer without a name takes the one the dialog proposes.
            input.text = answer.name.empty() ? top->proposed : answer.name;
        } else {
            // A declined file dialog gets Escape, and so does a window of any other kind, whatever
            // the answer.
            input.kind = Input::Kind::kDialogKey;
            input.dialogKey = headless::DialogKey::kEscape;
        }
        headless::Queue(std::move(input));
        return true;
    });
}

ModalScript::~ModalScript() {
    // Withdrawn before play_ is freed, since the source still points to it.
    headless::SetInputSource(nullptr);
}

size_t ModalScript::played() const {
    return play_->next;
}

struct PresentWatcher::Watch {};

PresentWatcher::PresentWatcher(CWnd &frame, std::function<void()> onPresent)
    : watch_(std::make_unique<Watch>()) {
    // The handle is taken once, here, so the frame must have its window before the watcher is
    // made. Other windows' presents are passed over.
    headless::SetPresentWatcher([window = frame.GetSafeHwnd(), onPresent](HWND presented) {
        if (presented == window) {
            onPresent();
        }
    });
}

PresentWatcher::~PresentWatcher() {
    // The callback may refer to the test's locals, so it must not stay set after the watcher has
    // gone.
    headless::SetPresentWatcher(nullptr);
}
