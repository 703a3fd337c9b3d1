// Dialog templates as plain data, free of any toolkit type: the dialog's style, caption, font
// and frame, and its controls, all in dialog units, as the resources describe them.
#pragma once

#include <cstdint>
#include <span>

#include "platform/win_types.h"

#if !defined(_WIN32)  // the system's headers define these on Windows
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
#endif

// The system's predefined control classes.
enum class ControlClass { kButton, kEdit, kStatic };

// A rectangle in dialog units: a quarter of the dialog font's average character width
// horizontally, an eighth of its height vertically.
struct DialogRect {
    int x;
    int y;
    int cx;
    int cy;
};

struct DialogControl {
    int id;
    ControlClass controlClass;
    const char *text;
    DialogRect rect;
    DWORD style;
};

struct DialogFont {
    int pointSize;
    const char *face;
};

struct DialogTemplate {
    int id;
    DWORD style;
    DWORD exStyle;
    const char *caption;
    DialogFont font;
    DialogRect rect;  // position relative to the owner's client area; size of the client area
    std::span<const DialogControl> controls;  // in creation and tab order
};

// The template with this id among these; null when there is none.
const DialogTemplate *FindDialogTemplate(std::span<const DialogTemplate> dialogs, int id);
