// The page's one window, the system window of the layer on the page: the client area's size
// and picture, and where events go that no modal loop takes.
#pragma once

#include <deque>

#include "core/raster.h"
#include "platform/web/page_port.h"
#include "platform/win_types.h"

class CWnd;

struct PageClient {
    RasterImage picture{0, 0};
    // The dialog font's base units, as the page measured them at start.
    int baseX = 6;
    int baseY = 13;
    // Modal loops running over the window, which takes no input while there is one.
    int modalLoops = 0;
    // Messages posted to the window, which the event loop delivers before it waits again.
    struct Posted {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::deque<Posted> posted;
};

PageClient &ThePageClient();

// Binds a window object to the page: its caption is the page's title, its client area the
// canvas.
void AttachToPage(CWnd &window);
// The window object bound to the page; null before one is and after it is destroyed.
CWnd *PageWindow();

// A number for a dialog or message box that the page's events name it by.
int NextPageSerial();

// Puts the whole picture on the page's canvas.
void ShowPicture();

// A new client size blanks the whole picture, as a window of a class that redraws on every
// change of width or height does. Input goes to the window only when it takes input, that is
// when no modal loop runs over it; otherwise it is dropped.
void DispatchWindowEvent(const PageEvent &event, bool windowTakesInput);
