#include "platform/client_picture.h"

#include <algorithm>

#include "platform/client_area.h"
#include "platform/wnd.h"

RasterImage GetClientPicture(CWnd &window) {
    ClientArea *client = window.GetClientArea();
    if (client == nullptr) {
        return RasterImage(0, 0);
    }
    // An invalidated part shows the background once painted; the picture is that, already.
    client->PaintPendingNow();
    const PixelBuffer &pixels = client->pixels();
    RasterImage picture(pixels.width, pixels.height);
    const PixelBuffer copy = picture.buffer();
    for (int32_t y = 0; y < pixels.height; ++y) {
        std::copy_n(&pixels.at(0, y), pixels.width, &copy.at(0, y));
    }
    return picture;
}
