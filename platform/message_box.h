// A modal message box over a window: a text, a caption, an icon, and OK alone or OK and
// Cancel.
#pragma once

#include "platform/win_types.h"

class CWnd;

// Shows the box modal to the owner's window (to the whole application when the owner is null
// or has no window) until it is closed. Returns IDOK, or with MB_OKCANCEL IDCANCEL when the
// box was closed by Cancel, Esc or its close button. The texts are UTF-8.
int MessageBoxA(CWnd *owner, const char *text, const char *caption, UINT type);
