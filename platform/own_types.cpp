// The layer's own stock objects and cursors, for the window systems that have none.
#include "platform/own_types.h"

#include <array>

namespace {

struct StockEntry {
    int index;
    GdiObject object;
};

// Handles are addresses of the entries here, which last as long as the program, so nobody frees
// them and one index gives equal handles every time.
constexpr std::array<StockEntry, 2> stockObjects{{
    {BLACK_BRUSH, {GdiObject::Kind::kBrush, COLOUR_BLACK}},
    {WHITE_PEN, {GdiObject::Kind::kPen, COLOUR_WHITE}},
}};

constexpr std::array<CursorResource, 1> systemCursors{{{IDC_ARROW}}};

}  // namespace

HGDIOBJ GetStockObject(int index) {
    // By reference: the address of a loop copy would dangle after the return.
    for (const StockEntry &entry : stockObjects) {
        if (entry.index == index) {
            return &entry.object;
        }
    }
    return nullptr;
}

HCURSOR LoadCursorA(HINSTANCE instance, WORD id) {
    if (instance != nullptr) {
        return nullptr;
    }
    for (const CursorResource &cursor : systemCursors) {
        if (cursor.id == id) {
            return &cursor;
        }
    }
    return nullptr;
}
