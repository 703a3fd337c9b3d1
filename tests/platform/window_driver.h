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
#include "platform/win_types.h"

class CWnd;

// Shows the frame and waits until it can be painted.
void ShowAndExpose(CWnd &frame);

// Runs the event loop until done() holds or the timeout passes; returns done().
bool ProcessEventsUntil(const std::function<bool()> &done,
                        std::chrono::milliseconds timeout = std::chrono::seconds(5));

// The texts of the menu bar's items, in order.
std::vector<std::string> MenuTexts(const CWnd &frame);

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

// Calls a function each time the frame's client area puts freshly drawn pixels on the screen,
// while the watcher lives.
class PresentWatcher {
public:
    PresentWatcher(CWnd &frame, std::function<void()> onPresent);
    PresentWatcher(const PresentWatcher &) = delete;
    PresentWatcher &operator=(const PresentWatcher &) = delete;
    ~PresentWatcher();

private:
    struct Watch;
    std::unique_ptr<Watch> watch_;
};
