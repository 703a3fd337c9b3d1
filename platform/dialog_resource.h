// Dialog templates as plain data, free of any toolkit type: the dialog's style, caption, font
// and frame, and its controls, all in dialog units, as the resources describe them.
#pragma once

#include <cstdint>
#include <span>

// Window styles.
inline constexpr uint32_t WS_POPUP = 0x80000000;
inline constexpr uint32_t WS_CHILD = 0x40000000;
inline constexpr uint32_t WS_VISIBLE = 0x10000000;
inline constexpr uint32_t WS_CAPTION = 0x00C00000;
inline constexpr uint32_t WS_BORDER = 0x00800000;
inline constexpr uint32_t WS_SYSMENU = 0x00080000;
inline constexpr uint32_t WS_GROUP = 0x00020000;
inline constexpr uint32_t WS_TABSTOP = 0x00010000;

// Dialog styles.
inline constexpr uint32_t DS_SETFONT = 0x00000040;
inline constexpr uint32_t DS_MODALFRAME = 0x00000080;

// Control styles; a button's kind is the low four bits of its style.
inline constexpr uint32_t SS_LEFT = 0x00000000;
inline constexpr uint32_t ES_LEFT = 0x00000000;
inline constexpr uint32_t ES_AUTOHSCROLL = 0x00000080;
inline constexpr uint32_t BS_PUSHBUTTON = 0x00000000;
inline constexpr uint32_t BS_DEFPUSHBUTTON = 0x00000001;
inline constexpr uint32_t BS_CHECKBOX = 0x00000002;
inline constexpr uint32_t BS_AUTOCHECKBOX = 0x00000003;
inline constexpr uint32_t BS_GROUPBOX = 0x00000007;
inline constexpr uint32_t BS_TYPEMASK = 0x0000000F;

// The system's predefined control classes.
enum class ControlClass { Button, Edit, Static };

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
    uint32_t style;
};

struct DialogFont {
    int pointSize;
    const char *face;
};

struct DialogTemplate {
    int id;
    uint32_t style;
    uint32_t exStyle;
    const char *caption;
    DialogFont font;
    DialogRect rect;  // position relative to the owner's client area; size of the client area
    std::span<const DialogControl> controls;  // in creation and tab order
};

// The program's dialog template with this id; null when it has none.
const DialogTemplate *FindDialogTemplate(int id);
