// The page's one window, the system window of the layer on the page: its client size, and
// where events go that no modal loop takes.
#pragma once

#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/raster.h"
#include "platform/menu_resource.h"
#include "platform/web/page_port.h"
#include "platform/win_types.h"

class PageClientArea;
class CWnd;

// The page's one window is the system window of the layer on the page.
struct SystemWindow {
    // The canvas's size as the page last told it.
    int32_t width = 0;
    int32_t height = 0;
    // The frame window's client area on the page, while there is one.
    PageClientArea *area = nullptr;
    // The dialog font's base units, as the page measured them at start.
    int baseX = 6;
    int baseY = 13;
    // Modal loops running over the window, which takes no input while there is one.
    int modalLoops = 0;
    // The quit message's exit code once it is posted: each modal loop ends on it and leaves it
    // for CWinApp::Run, which ends on it.
    std::optional<int> quit;
    // Messages posted to the window, which the event loop delivers before it waits again.
    struct Posted {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::deque<Posted> posted;
};

using PageClient = SystemWindow;

PageClient &ThePageClient();

// The window object bound to the page; null before one is and after it is destroyed.
CWnd *PageWindow();

// A number for a dialog or message box that the page's events name it by.
int NextPageSerial();

// Hands the page, as downloads, the files the program saved since the last call (see
// AskSaveFileName), and forgets them.
void DeliverDownloads();

// Delivers the messages posted to the window, in the order they came and with those the
// delivered ones post, as every loop does before it waits for the page, modal loops too; a
// message for a window that is gone is dropped.
void DeliverPostedMessages();

// A new client size goes to the client area. Input goes to the window only when it takes
// input, that is when no modal loop runs over it; otherwise it is dropped.
void DispatchWindowEvent(const PageEvent &event, bool windowTakesInput);

// The items as the page takes them: {id, text} each.
std::vector<PageObject> MenuItemObjects(std::span<const MenuItemTemplate> items);
