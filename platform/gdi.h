// Stock drawing objects and system cursors: plain descriptions that window classes and drawing
// contexts refer to by handle.
#pragma once

#include "core/colour.h"
#include "platform/win_types.h"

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
