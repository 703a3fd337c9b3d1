// The modal windows of the thread on Win32 as a user sees them, for the drivers that answer
// them (the window driver, the dialogs' driver).
#pragma once

#include <string>

#include "platform/win32/text.h"

// The one visible, enabled dialog window of this thread: a dialog with a box over it is
// disabled while the box runs. Null when there is none.
HWND TopModalWindow();

// A window's text, in UTF-8.
std::string WindowText(HWND window);
