// A modal message box over a window: a text, a caption, an icon, and OK alone or OK and
// Cancel.
#pragma once

#include "platform/win_types.h"

class CWnd;

#if !defined(_WIN32)  // the system's headers define these on Windows
// Message-box types: buttons in the low four bits, icon in the next four.
inline constexpr UINT MB_OK = 0x00;
inline constexpr UINT MB_OKCANCEL = 0x01;
inline constexpr UINT MB_ICONHAND = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONEXCLAMATION = 0x30;
inline constexpr UINT MB_ICONASTERISK = 0x40;
#endif

// Shows the box modal to the owner's window (to the whole application when the owner is null
// or has no window) until it is closed. Returns IDOK, or with MB_OKCANCEL IDCANCEL when the
// box was closed by Cancel, Esc or its close button. The texts are UTF-8.
int MessageBoxA(CWnd *owner, const char *text, const char *caption, UINT type);
