// Stock drawing objects and system cursors: plain descriptions that window classes and drawing
// contexts refer to by handle. On Windows they are the system's own.
#pragma once

#include "platform/win_types.h"

#if !defined(_WIN32)
#include "core/colour.h"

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

#endif
