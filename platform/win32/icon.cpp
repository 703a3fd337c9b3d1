// The program's drawn icons as system icons, for the window classes that show them.
#include <map>

#include "platform/gdi.h"
#include "platform/window_class.h"

namespace {

// The image whose side is nearest to the size the system shows icons at.
const IconResource::Image *NearestImage(const IconResource &icon, int side) {
    const IconResource::Image *nearest = nullptr;
    for (const IconResource::Image &image : icon.images) {
        if (nearest == nullptr || std::abs(image.side - side) < std::abs(nearest->side - side)) {
            nearest = &image;
        }
    }
    return nearest;
}

// A 32-bit icon with its alpha: the colour bitmap holds the pixels as they are (a DIB row of
// 0xAARRGGBB is BGRA in memory), the mask is empty, so that the alpha alone says what shows.
HICON SystemIconOf(const IconResource::Image &image) {
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = image.side;
    header.bV5Height = -image.side;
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
    if (colour == nullptr) {
        return nullptr;
    }
    std::copy(image.pixels.begin(), image.pixels.end(), static_cast<uint32_t *>(bits));
    HBITMAP mask = CreateBitmap(image.side, image.side, 1, 1, nullptr);
    ICONINFO info{TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(mask);
    DeleteObject(colour);
    return icon;
}

}  // namespace

const char *AfxRegisterWndClass(UINT style, HCURSOR cursor, HBRUSH background,
                                const IconResource *icon) {
    // One system icon a drawn one for the run, so that the class name stays the same.
    static std::map<const IconResource *, HICON> made;
    HICON system = nullptr;
    if (icon != nullptr) {
        const auto found = made.find(icon);
        if (found != made.end()) {
            system = found->second;
        } else if (const IconResource::Image *image =
                       NearestImage(*icon, GetSystemMetrics(SM_CXICON))) {
            system = made[icon] = SystemIconOf(*image);
        }
    }
    return AfxRegisterWndClass(style, cursor, background, system);
}
