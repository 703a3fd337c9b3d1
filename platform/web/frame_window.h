// What a frame window is on the page: the page's canvas as its client area.
#pragma once

#include "platform/frame_wnd.h"
#include "platform/web/client_area.h"

class PageFrameWindow : public SystemFrame {
public:
    PageFrameWindow(const WindowClass &windowClass, int32_t width, int32_t height)
        : area(windowClass, width, height) {}

    ClientArea *client() override { return &area; }

    PageClientArea area;
};
