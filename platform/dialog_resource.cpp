/*
 * Scales dialog units to pixels and looks templates up by id.
 */
#include "platform/dialog_resource.h"

#include <algorithm>
#include <cstdint>

int MulDivRounded(int a, int b, int c) {
    // The product is 64-bit so that it cannot overflow. Half of c, which must be positive, moves
    // it away from zero before the truncating division: 7 * 6 / 4 becomes 44 / 4 = 11.
    const int64_t product = int64_t{a} * b;
    return static_cast<int>((product >= 0 ? product + c / 2 : product - c / 2) / c);
}

DialogRect DialogRectInPixels(const DialogRect &rect, DialogBaseUnits units) {
    return {MulDivRounded(rect.x, units.x, 4), MulDivRounded(rect.y, units.y, 8),
            MulDivRounded(rect.cx, units.x, 4), MulDivRounded(rect.cy, units.y, 8)};
}

const DialogTemplate *FindDialogTemplate(std::span<const DialogTemplate> dialogs, int id) {
    const auto found = std::find_if(dialogs.begin(), dialogs.end(),
                                    [id](const DialogTemplate &dialog) { return dialog.id == id; });
    return found == dialogs.end() ? nullptr : &*found;
}
