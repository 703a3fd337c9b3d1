// Window classes: the style, cursor and background brush that all windows of a class share,
// registered once and found again by name.
#pragma once

#include "platform/win_types.h"

struct WindowClass {
    UINT style = 0;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;  // null: the client area is never erased
    HICON icon = nullptr;
};

// Registers a class with these attributes unless one is registered already, and returns its
// name, "Afx:<style>:<cursor>:<brush>:<icon>" with the values in hexadecimal. The name stays
// valid, unchanged, for the rest of the run. Null when the window system refuses the class.
const char *AfxRegisterWndClass(UINT style, HCURSOR cursor = nullptr, HBRUSH background = nullptr,
                                HICON icon = nullptr);

// The class of that name, or null when none is registered.
const WindowClass *FindWindowClass(const char *name);
