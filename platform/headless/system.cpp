/*
 * Plays the window system in memory: it owns the windows, the stack of modal ones and a queue of
 * input. Loop takes inputs from the queue one at a time and Deliver routes each to a frame's
 * commands, a CWnd's messages or a modal window's handler. Modal loops run nested inside a
 * delivery and share the same queue and state, so a handler may change either before it returns.
 * When the queue is empty, pending paints are done before the input source is asked for more.
 */
#include "platform/headless/system.h"

#include <algorithm>

#include "platform/exceptions.h"
#include "platform/headless/client_area.h"
#include "platform/wnd.h"

namespace headless {

namespace {

// Windows are held by pointer, so handles stay valid while the list grows; the modal list has its
// top window last.
struct State {
    std::vector<std::unique_ptr<SystemWindow>> windows;
    std::vector<HWND> modal;
    std::deque<Input> queue;
    // Close requests for frames a modal window blocked: the owner must not go from under it,
    // so they wait until no modal window runs.
    std::vector<Input> heldCloses;
    InputSource source;
    PresentWatcher watcher;
    Clipboard clipboard;
    bool quit = false;
    int quitCode = 0;
    int runs = 0;  // CWinApp::Run loops running
    bool reading = false;
};

State &TheState() {
    static State state;
    return state;
}

// Compares addresses without following the handle, so a handle whose window is gone may be asked
// about.
bool Exists(HWND window) {
    const auto &windows = TheState().windows;
    return std::ranges::any_of(windows, [window](const auto &w) { return w.get() == window; });
}

bool InMenu(const std::vector<MenuItemTemplate> &items, int id) {
    return std::ranges::any_of(items, [id](const MenuItemTemplate &item) { return item.id == id; });
}

// The message is handled before this returns and may remove the frame, so callers must not touch
// the frame afterwards.
void Command(HWND frame, WORD id) {
    if (CWnd *window = CWnd::FromHandlePermanent(frame)) {
        window->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
    }
}

// Input to a frame; what does not take input is dropped, as a blocked window's is.
void DeliverToFrame(SystemWindow &frame, const Input &input) {
    switch (input.kind) {
        case Input::Kind::kResize:
            // A resize gets through even while a modal window blocks the frame, unlike the
            // commands below.
            if (frame.area != nullptr) {
                frame.area->Resize(input.width, input.height);
            }
            return;
        case Input::Kind::kMenuCommand:
            if (TakesInput(&frame) && InMenu(frame.menu, input.id)) {
                Command(&frame, WORD(input.id));
            }
            return;
        case Input::Kind::kContextCommand:
            if (TakesInput(&frame) && InMenu(frame.contextMenu, input.id)) {
                Command(&frame, WORD(input.id));
            }
            return;
        case Input::Kind::kKey:
            if (TakesInput(&frame)) {
                for (const KeyCommand &key : frame.keys) {
                    if (key.chord == input.chord) {
                        Command(&frame, key.id);
                        // Only the first key with this chord counts. Leaving at once also matters
                        // because the command may have removed the frame and its keys.
                        return;
                    }
                }
            }
            return;
        case Input::Kind::kClose:
            if (!TakesInput(&frame)) {
                // PopModal puts it back in the queue once the last modal window has gone.
                TheState().heldCloses.push_back(input);
            } else if (CWnd *window = CWnd::FromHandlePermanent(&frame)) {
                window->SendMessage(WM_CLOSE);
            }
            return;
        default:
            return;
    }
}

void Deliver(const Input &input) {
    State &state = TheState();
    // Tested before the window, as a quit is not meant for one.
    if (input.kind == Input::Kind::kQuit) {
        // Only the application's loop ends with it, and every modal loop inside; without one
        // it goes unused.
        if (state.runs > 0) {
            state.quit = true;
            state.quitCode = input.exitCode;
        }
        return;
    }
    // The handle is followed only after this test; input for a window that is not in the list is
    // dropped.
    if (!Exists(input.window)) {
        return;
    }
    // Posted messages reach their window even while a modal one blocks its input.
    if (input.kind == Input::Kind::kPosted) {
        if (CWnd *window = CWnd::FromHandlePermanent(input.window)) {
            window->SendMessage(input.message, input.wParam, input.lParam);
        }
        return;
    }
    if (input.window->kind == WindowKind::kFrame) {
        DeliverToFrame(*input.window, input);
        return;
    }
    if (TakesInput(input.window) && input.window->handle) {
        // A copy: the handler may end the window, and its handler with it.
        const auto handle = input.window->handle;
        handle(input);
    }
}

// What waits to be painted is painted before the loop waits, as a window system does.
void PaintAll() {
    // Painting calls the present watcher in the middle of this walk, so a watcher must not create
    // or remove windows.
    for (const auto &window : TheState().windows) {
        if (window->kind == WindowKind::kFrame && window->area != nullptr) {
            window->area->PaintPendingNow();
        }
    }
}

}  // namespace

std::vector<HWND> Windows() {
    std::vector<HWND> windows;
    for (const auto &window : TheState().windows) {
        windows.push_back(window.get());
    }
    return windows;
}

HWND TopModalWindow() {
    const auto &modal = TheState().modal;
    return modal.empty() ? nullptr : modal.back();
}

// With a message box over a dialog over a frame, only the box takes input. With no modal window
// the handle is followed, so it must be a living one.
bool TakesInput(HWND window) {
    const HWND top = TopModalWindow();
    return top != nullptr ? window == top : window->kind == WindowKind::kFrame;
}

void Queue(Input input) {
    TheState().queue.push_back(std::move(input));
}

void SetInputSource(InputSource source) {
    TheState().source = std::move(source);
}

void SetPresentWatcher(PresentWatcher watcher) {
    TheState().watcher = std::move(watcher);
}

void NotifyPresented(HWND frame) {
    // Calls a copy, so the watcher may replace itself while it runs.
    if (const PresentWatcher watcher = TheState().watcher) {
        watcher(frame);
    }
}

// The pointer is good only while the frame's client area lives, and a resize changes the size and
// pixels behind it.
const RasterImage *ScreenOf(HWND frame) {
    return frame != nullptr && Exists(frame) && frame->area != nullptr ? &frame->area->screen()
                                                                       : nullptr;
}

Clipboard &TheClipboard() {
    return TheState().clipboard;
}

HWND CreateSystemWindow(WindowKind kind, SystemWindow *owner) {
    auto window = std::make_unique<SystemWindow>();
    window->kind = kind;
    window->owner = owner;
    TheState().windows.push_back(std::move(window));
    return TheState().windows.back().get();
}

// Queued and held input for the window goes with it, so nothing later names a dead handle. Held
// closes of other windows are not released here; that is PopModal's work, so a modal window is
// popped first.
void RemoveSystemWindow(HWND window) {
    State &state = TheState();
    const auto forWindow = [window](const Input &input) { return input.window == window; };
    std::erase_if(state.queue, forWindow);
    std::erase_if(state.heldCloses, forWindow);
    std::erase(state.modal, window);
    std::erase_if(state.windows, [window](const auto &w) { return w.get() == window; });
}

namespace {

// Returns true when done() ended it, false on a quit or when the source has no more. A quit stays
// set, so each enclosing loop ends in turn.
bool Loop(const std::function<bool()> &done, const std::function<void()> &idle) {
    State &state = TheState();
    while (!state.quit && !done()) {
        if (state.queue.empty()) {
            PaintAll();
            if (idle) {
                idle();
                // What idle work queued is delivered before the source is asked for new input.
                if (!state.queue.empty()) {
                    continue;
                }
            }
            // The source may run a step that queues nothing and ends what the loop waits for.
            if (!state.source || !state.source()) {
                return false;
            }
            continue;
        }
        // Taken off the queue before delivery, since the handler may run a nested loop on the same
        // queue and would otherwise meet this input again.
        const Input input = std::move(state.queue.front());
        state.queue.pop_front();
        CallFromEventLoop([&input] { Deliver(input); });
    }
    return !state.quit;
}

}  // namespace

bool RunLoop(const std::function<bool()> &done) {
    return Loop(done, {});
}

std::optional<int> RunApplicationLoop(const std::function<void()> &idle) {
    State &state = TheState();
    // Counted so that Deliver accepts a quit; outside such a loop a quit is ignored.
    ++state.runs;
    Loop([] { return false; }, idle);
    --state.runs;
    const std::optional<int> code = state.quit ? std::optional<int>(state.quitCode) : std::nullopt;
    // Cleared once the code is read, so that a later run does not end before it starts.
    state.quit = false;
    return code;
}

void PushModal(HWND window) {
    TheState().modal.push_back(window);
}

void PopModal(HWND window) {
    State &state = TheState();
    std::erase(state.modal, window);
    if (state.modal.empty()) {
        // Held closes go ahead of what is queued, in the order they came: held A, B and queued C
        // give A, B, C. While another modal window remains they keep waiting.
        state.queue.insert(state.queue.begin(), state.heldCloses.begin(), state.heldCloses.end());
        state.heldCloses.clear();
    }
}

bool &Reading() {
    return TheState().reading;
}

// This is the live queue, not a copy: what a caller erases here is never delivered.
std::deque<Input> &Queued() {
    return TheState().queue;
}

}  // namespace headless
