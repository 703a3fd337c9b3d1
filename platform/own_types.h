// The layer's own types, handles, constants and stock objects, for backends over a window system
// that has none of these names (Qt, the page, headless): the values are those of the Windows
// headers, so that resources and messages mean the same on every backend. A backend takes them
// by including this header from its backend_types.h; the Win32 backend takes the system's.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/colour.h"

using BOOL = int;
#ifndef TRUE
#define FALSE 0
#define TRUE 1
#endif

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using LONG = int32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

constexpr WORD LOWORD(uintptr_t value) {
    return WORD(value & 0xFFFF);
}
constexpr WORD HIWORD(uintptr_t value) {
    return WORD(value >> 16 & 0xFFFF);
}
constexpr WPARAM MAKEWPARAM(WORD low, WORD high) {
    return WPARAM(low) | WPARAM(high) << 16;
}

struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};

struct POINT {
    LONG x = 0;
    LONG y = 0;
};

struct SIZE {
    LONG cx = 0;
    LONG cy = 0;
};

// Handles are pointers to the layer's own descriptions; null is "none".
struct GdiObject;
struct CursorResource;
struct IconResource;
using HGDIOBJ = const GdiObject *;
using HBRUSH = const GdiObject *;
using HPEN = const GdiObject *;
using HCURSOR = const CursorResource *;
using HICON = const IconResource *;
struct ModuleInstance;
using HINSTANCE = const ModuleInstance *;
// A system window, known here by name only: each backend says what it is (a toolkit's
// widget, a web page's one window) and converts its own handles to and from it.
struct SystemWindow;
using HWND = SystemWindow *;

// Window messages the layer routes to window objects.
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_COMMAND = 0x0111;

// Window class styles: redraw the whole client area when the width or height changes.
inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;

// Window styles.
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

// A position or size the window system chooses.
inline constexpr LONG CW_USEDEFAULT = INT32_MIN;

// Show commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;
inline constexpr int SW_SHOWDEFAULT = 10;

// Stock drawing objects.
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int WHITE_PEN = 6;

// System cursors.
inline constexpr WORD IDC_ARROW = 0x7F00;

// The standard dialog commands: the ids of the OK and Cancel buttons, and the results of the
// dialogs and message boxes they end.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// Window styles of dialogs and controls, beside those of frame windows.
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;

// Dialog styles.
inline constexpr DWORD DS_SETFONT = 0x00000040;
inline constexpr DWORD DS_MODALFRAME = 0x00000080;

// Control styles; a button's kind is the low four bits of its style.
inline constexpr DWORD SS_LEFT = 0x00000000;
inline constexpr DWORD ES_LEFT = 0x00000000;
inline constexpr DWORD ES_AUTOHSCROLL = 0x00000080;
inline constexpr DWORD BS_PUSHBUTTON = 0x00000000;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x00000001;
inline constexpr DWORD BS_CHECKBOX = 0x00000002;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x00000003;
inline constexpr DWORD BS_GROUPBOX = 0x00000007;
inline constexpr DWORD BS_TYPEMASK = 0x0000000F;

// Menu item flags.
inline constexpr WORD MF_END = 0x0080;  // the last item of a menu

// Message-box types: buttons in the low four bits, icon in the next four.
inline constexpr UINT MB_OK = 0x00;
inline constexpr UINT MB_OKCANCEL = 0x01;
inline constexpr UINT MB_ICONHAND = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONEXCLAMATION = 0x30;
inline constexpr UINT MB_ICONASTERISK = 0x40;

inline constexpr UINT BN_CLICKED = 0;  // notification code of a button click

// Check-box states for CheckDlgButton.
inline constexpr UINT BST_UNCHECKED = 0;
inline constexpr UINT BST_CHECKED = 1;

// Asks the event loop to end with this exit code once it has handled what is queued before.
void PostQuitMessage(int exitCode);

// Stock drawing objects and cursors are plain descriptions that handles point to.
struct GdiObject {
    enum class Kind { kBrush, kPen };
    Kind kind;
    COLORREF colour;
};

struct CursorResource {
    WORD id;
};

// The stock object of that index; null for one the layer does not provide.
HGDIOBJ GetStockObject(int index);

// A system cursor when instance is null; the program's resources hold no cursors, so any
// other request gives null.
HCURSOR LoadCursorA(HINSTANCE instance, WORD id);

namespace backend {

// How a program's file is named: its folder ends at one of these, and the program's name is
// the rest, without this suffix (compared without regard to case) where the system adds one.
inline constexpr std::string_view kPathSeparators = "/";
inline constexpr std::string_view kProgramSuffix = "";

}  // namespace backend
