// The Windows side of a frame window: its client area and its menu bar, which the window
// object keeps while the system window lives.
#pragma once

#include "platform/frame_wnd.h"
#include "platform/win32/client_area.h"

class Win32FrameWindow : public SystemFrame {
public:
    explicit Win32FrameWindow(const WindowClass &windowClass) : client_(windowClass) {}

    ClientArea *client() override { return &client_; }

private:
    Win32ClientArea client_;
};
