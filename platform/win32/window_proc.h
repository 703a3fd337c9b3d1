// The window procedure of every window class the layer registers: it hands the system's
// messages to the window objects and their client areas.
#pragma once

#include "platform/win_types.h"

LRESULT CALLBACK LayerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
