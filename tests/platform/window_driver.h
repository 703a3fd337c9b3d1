// Plays a user's actions on a frame window and reads what it shows, so that tests drive the
// windows through their real event loops. The header names no toolkit: each backend implements
// it once, in tests/platform/BACKEND/window_driver.cpp, the way that backend's input arrives,
// as tests/dialogs/dialog_driver.h does for dialogs.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/raster.h"
#include "platform/key_text.h"
#include "platform/win_types.h"

class CWnd;

// Shows the frame and waits until it can be painted.
void ShowAndExpose(CWnd &frame);

// Runs the event loop until done() holds or the timeout passes; returns done().
bool ProcessEventsUntil(const std::function<bool()> &done,
                        std::chrono::milliseconds timeout = std::chrono::seconds(5));

// An item of a menu as the user sees it.
struct MenuItemSeen {
    std::string text{};
    std::optional<KeyChord> keys{};  // the key that chooses it, where one does
    bool opensPopUp = false;
    bool enabled = true;
    bool checkable = false;
};

// The menu bar's items, and the client area's context menu's, in order.
std::vector<MenuItemSeen> MenuItems(const CWnd &frame);
std::vector<MenuItemSeen> ContextMenuItems(const CWnd &frame);

// The frame's title as the window system shows it, and whether it is shown at all.
std::string ShownTitle(const CWnd &frame);
bool IsShownOnScreen(const CWnd &frame);

// Input as the window system queues it: each acts once the event loop takes it.
void ChooseMenuItem(CWnd &frame, size_t index);
void PressKeys(CWnd &frame, const std::string &keys);  // a key text, "Ctrl+S"
void ChooseContextMenuItem(CWnd &frame, int id);
void RequestClose(CWnd &frame);  // the window manager's close request

// Gives the client area this size, as the user does by resizing the frame, and waits for it;
// false when the client area does not get there.
bool ResizeClient(CWnd &frame, SIZE size);

// The client area as the screen shows it, not the picture it keeps.
RasterImage ScreenOfClient(const CWnd &frame);

// The clipboard, as another program would paste from it.
void ClearClipboard();
std::optional<std::string> ClipboardText();
std::optional<RasterImage> ClipboardPicture();

// A modal window the layer opens for a frame, as the user sees it: the dialog that asks for a
// file name, or a message box.
struct ModalWindowSeen {
    enum class Kind { kFileDialog, kMessageBox, kOther };
    Kind kind = Kind::kOther;
    std::string title{};
    std::string text{};       // a message box's text; a file dialog's file name field
    std::string directory{};  // a file dialog's folder
    std::string filter{};     // a file dialog's name filter in force
    bool asksToSave = false;
    bool textFocused = false;  // a file dialog's file name field has the focus
};

// What the user does with a modal window: a file dialog gets the name typed over the proposed
// one, unless empty, then Save, or is cancelled; a message box gets its OK, or its Cancel where
// it has one.
struct ModalAnswer {
    bool accept = true;
    std::string name{};
};
using ModalStep = std::function<ModalAnswer(const ModalWindowSeen &)>;

// What each system decides itself, which a test asks before it expects what only some give.
struct SystemRules {
    // Whether the system can ask a window to close; where it cannot (the page, whose tab's
    // close ends the program), RequestClose gives what stands for one during a draw (the
    // page's Stop).
    bool windowManagerClosesWindows = true;
    // Whether the file dialog takes a name and a folder at all: the page's asks only for the
    // type of file, saves under the proposed name and leaves the place to the browser's
    // downloads.
    bool fileDialogTakesAName = true;
    // Whether the system's file dialog itself refuses a name in a folder that does not exist,
    // so that the window never sees it.
    bool fileDialogRefusesMissingFolders = false;
};
// The rules of the system under test, as its driver gives them.
extern const SystemRules kSystemRules;

// Plays each step on the next modal window that shows, one step a window, from the modal
// window's own event loop, while the script lives. A window that shows once the steps have
// run out is cancelled, so that no test hangs on it.
class ModalScript {
public:
    explicit ModalScript(std::vector<ModalStep> steps);
    ModalScript(const ModalScript &) = delete;
    ModalScript &operator=(const ModalScript &) = delete;
    ~ModalScript();
    // How many steps were played.
    size_t played() const;

    struct Play;

private:
    std::unique_ptr<Play> play_;
};

// Calls a function each time the frame's client area puts freshly drawn pixels on the screen,
// while the watcher lives.
class PresentWatcher {
public:
    PresentWatcher(CWnd &frame, std::function<void()> onPresent);
    PresentWatcher(const PresentWatcher &) = delete;
    PresentWatcher &operator=(const PresentWatcher &) = delete;
    ~PresentWatcher();

    struct Watch;

private:
    std::unique_ptr<Watch> watch_;
};
