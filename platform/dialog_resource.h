// Dialog templates as plain data, free of any toolkit type: the dialog's style, caption, font
// and frame, and its controls, all in dialog units, as the resources describe them.
#pragma once

#include <cstdint>
#include <span>

#include "platform/win_types.h"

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

// The dialog font's base units in pixels: its average character width, and its height.
struct DialogBaseUnits {
    int x;
    int y;
};

// a * b / c, rounded half away from zero, as the dialog manager computes.
int MulDivRounded(int a, int b, int c);
// A rectangle of dialog units in pixels: x and widths count quarters of the base width, y and
// heights eighths of the base height.
DialogRect DialogRectInPixels(const DialogRect &rect, DialogBaseUnits units);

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
