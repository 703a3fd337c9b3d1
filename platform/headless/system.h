// The headless window system: every window, menu, dialog, message box and file dialog, the
// clipboard and each client area's pixels held in memory, and input that a driver queues for
// the event loops to deliver in order. Nothing is shown anywhere; a test reads what a user
// would see from here, and acts through the input it queues.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/raster.h"
#include "platform/dialog_resource.h"
#include "platform/file_dialog.h"
#include "platform/key_text.h"
#include "platform/menu_resource.h"
#include "platform/win_types.h"

class HeadlessClientArea;

namespace headless {

enum class WindowKind { kFrame, kDialog, kControl, kMessageBox, kFileDialog };

// A key as a dialog takes it.
enum class DialogKey { kReturn, kEscape, kSpace, kTab };

struct KeyCommand {
    KeyChord chord{};
    WORD id;
};

// What a driver, or the layer itself, puts in the queue. Each names the window it is for.
struct Input {
    enum class Kind {
        kPosted,          // message, wParam, lParam: a message PostMessage queued
        kQuit,            // exitCode: the quit message
        kMenuCommand,     // id: a click on an item of the frame's menu bar
        kKey,             // chord: a key pressed over the frame
        kContextCommand,  // id: an item of the client area's context menu chosen
        kClose,           // the window manager's close request
        kResize,          // width, height: the frame's client area resized by the user
        kClick,           // id: a click on a control of a dialog, or on a box's button
        kType,            // id, text: a field clicked into, all of it selected, text typed
        kFocus,           // id: the focus moved to a control, as Tab would
        kDialogKey,       // dialogKey: to the focused control of a dialog or box
        kChoose,          // text: a file dialog's answer, the name typed then Save
        kChars,           // text: typed into a dialog's focused field, over its selection
    };
    Kind kind;
    HWND window = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    int exitCode = 0;
    int id = 0;
    KeyChord chord{};
    std::string text{};  // UTF-8
    int32_t width = 0;
    int32_t height = 0;
    DialogKey dialogKey = DialogKey::kReturn;
};

}  // namespace headless

// A window of the headless system: a frame, a dialog or one of its controls, a message box or
// a file dialog. Texts are UTF-8.
struct SystemWindow {
    headless::WindowKind kind;
    SystemWindow *owner = nullptr;  // the window a modal one is over; a control's dialog
    std::string caption;            // a control's window text
    bool visible = false;

    // A frame: its menu bar, the commands on its client area, and the client area.
    std::vector<MenuItemTemplate> menu;
    std::vector<headless::KeyCommand> keys;
    std::vector<MenuItemTemplate> contextMenu;
    HeadlessClientArea *area = nullptr;

    // A dialog: its controls, in template order, and the one with the focus.
    std::vector<std::unique_ptr<SystemWindow>> controls;
    SystemWindow *focus = nullptr;
    // A control: its id, class and style, and its state.
    int id = 0;
    ControlClass controlClass = ControlClass::kStatic;
    DWORD style = 0;
    bool checked = false;
    bool enabled = true;
    // An edit field's text is all selected, as it is once the focus comes to it by Tab or at
    // the dialog's opening: what is typed replaces it.
    bool selected = false;

    // A message box: its text beside the caption, and its type (MB_ICON...).
    std::string text;
    UINT type = 0;
    // A file dialog: what it asks.
    std::string filter;
    std::string suffix;
    std::string proposed;

    // A modal window's handling of the input that reaches it.
    std::function<void(const headless::Input &)> handle;
};

namespace headless {

// The windows there are, oldest first.
std::vector<HWND> Windows();
// The topmost modal window, the one that takes input while any runs; null when none does.
HWND TopModalWindow();
// Whether input reaches the window: it is the topmost modal window, or a frame while no modal
// window runs.
bool TakesInput(HWND window);

// Puts input at the end of the queue.
void Queue(Input input);

// Called when an event loop has nothing queued: the driver queues input, or runs a step of its
// own, and returns true, or returns false when it has nothing more to give. Without one, or
// once it gives nothing, a waiting loop ends as if the application were quitting.
using InputSource = std::function<bool()>;
void SetInputSource(InputSource source);

// Called after the client area of a frame has put freshly drawn pixels on its screen, with the
// frame; a driver watches a draw's progress through it.
using PresentWatcher = std::function<void(HWND)>;
void SetPresentWatcher(PresentWatcher watcher);

// The frame's screen: what its client area has put there, as a user would see it.
const RasterImage *ScreenOf(HWND frame);

// The clipboard: the last picture or text put there (each replaces the other).
struct Clipboard {
    std::optional<RasterImage> picture;
    std::optional<std::string> text;
};
Clipboard &TheClipboard();

// --- For the backend's own files ---

HWND CreateSystemWindow(WindowKind kind, SystemWindow *owner);
// Forgets the window, and drops what is queued for it.
void RemoveSystemWindow(HWND window);
// Tells the present watcher.
void NotifyPresented(HWND frame);

// Delivers queued input until `done` holds; false when the loop ended otherwise: the
// application quitting, or no input to come.
bool RunLoop(const std::function<bool()> &done);
// The application's loop, calling `idle` each time the queue runs out: the quit message's exit
// code, or nothing when no input is left to come.
std::optional<int> RunApplicationLoop(const std::function<void()> &idle);

// The modal windows running, innermost last.
void PushModal(HWND window);
void PopModal(HWND window);

// True while CloseRequestWaiting looks at the queue.
bool &Reading();
// What is queued, oldest first.
std::deque<Input> &Queued();

}  // namespace headless
