// The Windows side of a frame window: its client area and its menu bar, which the window
// object keeps while the system window lives.
#pragma once

#include "platform/client_area.h"

class FrameWidget {
public:
    explicit FrameWidget(const WindowClass &windowClass) : client_(windowClass) {}

    ClientArea *client() { return &client_; }

private:
    ClientArea client_;
};
