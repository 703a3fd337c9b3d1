// The icons the program draws, as the system's own: one a size the system shows, each from the
// drawn picture nearest it, with its alpha.
#include <algorithm>
#include <cstdint>
#include <map>

#include "platform/gdi.h"
#include "platform/win32/windows_api.h"
#include "platform/window_class.h"

namespace {

// The smallest drawn picture at least side across, or the largest there is.
const IconResource::Image *Nearest(const IconResource &icon, int side) {
    const IconResource::Image *best = nullptr;
    for (const IconResource::Image &image : icon.images) {
        const bool bigEnough = image.side >= side;
        if (best == nullptr || (bigEnough && (best->side < side || image.side < best->side)) ||
            (!bigEnough && best->side < side && image.side > best->side))
            best = &image;
    }
    return best;
}

HICON SystemIcon(const IconResource &icon, int side) {
    const IconResource::Image *image = Nearest(icon, side);
    if (image == nullptr || image->side <= 0)
        return nullptr;
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = image->side;
    header.bV5Height = -image->side;  // rows from the top, as drawn
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void *bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<const BITMAPINFO *>(&header),
                                      DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (colour == nullptr)
        return nullptr;
    // 0xAARRGGBB in memory order is the DIB's blue, green, red, alpha.
    std::copy(image->pixels.begin(), image->pixels.end(), static_cast<uint32_t *>(bits));
    // The alpha decides; the mask only has to be there.
    HBITMAP mask = CreateBitmap(image->side, image->side, 1, 1, nullptr);
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = colour;
    info.hbmMask = mask;
    HICON made = CreateIconIndirect(&info);
    DeleteObject(colour);
    DeleteObject(mask);
    return made;
}

}  // namespace

const char *AfxRegisterWndClass(UINT style, HCURSOR cursor, HBRUSH background,
                                const IconResource *icon) {
    static std::map<const IconResource *, HICON> made;
    HICON system = nullptr;
    if (icon != nullptr) {
        auto [at, added] = made.try_emplace(icon, nullptr);
        if (added)
            at->second = SystemIcon(*icon, GetSystemMetrics(SM_CXICON));
        system = at->second;
    }
    return AfxRegisterWndClass(style, cursor, background, system);
}
