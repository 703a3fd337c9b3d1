// Stock drawing objects, system cursors and the program's icons: plain descriptions that window
// classes and drawing contexts refer to by handle. On Windows the objects and cursors are the
// system's own.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win_types.h"

// An icon as the program draws it: square pictures of several sizes, 0xAARRGGBB pixels row by
// row, from which the window system takes the size it shows.
struct IconResource {
    struct Image {
        int32_t side;
        std::vector<uint32_t> pixels;
    };
    std::vector<Image> images;
};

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
