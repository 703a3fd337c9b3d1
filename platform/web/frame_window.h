// What a frame window is on the page: the page's canvas as its client area.
#pragma once

#include "platform/client_area.h"

class FrameWidget {
public:
    FrameWidget(const WindowClass &windowClass, int32_t width, int32_t height)
        : client(windowClass, width, height) {}

    ClientArea client;
};
