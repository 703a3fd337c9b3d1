// A modal message box over a window: a text, a caption, one OK button and an icon.
#pragma once

#include "platform/win_types.h"

class CWnd;

// Shows the box modal to the owner's window (to the whole application when the owner is null
// or has no window) until it is closed; returns IDOK. The texts are UTF-8.
int MessageBoxA(CWnd *owner, const char *text, const char *caption, UINT type);
