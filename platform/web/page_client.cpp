#include "platform/web/page_client.h"

#include <string>
#include <vector>

#include "platform/web/client_area.h"
#include "platform/wnd.h"

PageClient &ThePageClient() {
    static PageClient client;
    return client;
}

int NextPageSerial() {
    static int serial = 0;
    return ++serial;
}

CWnd *PageWindow() {
    return CWnd::FromHandlePermanent(&ThePageClient());
}

void AppendRgba(std::vector<uint8_t> &rgba, std::span<const Pixel> pixels) {
    // The canvas takes R, G, B, A bytes; pixels are 0xAARRGGBB words.
    for (const Pixel pixel : pixels) {
        rgba.insert(rgba.end(),
                    {static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
                     static_cast<uint8_t>(pixel), 0xFF});
    }
}

std::vector<uint8_t> RgbaBytes(std::span<const Pixel> pixels) {
    std::vector<uint8_t> rgba;
    rgba.reserve(pixels.size() * 4);
    AppendRgba(rgba, pixels);
    return rgba;
}

void ShowPicture(const RasterImage &picture, const PixelRect &part, std::optional<Pixel> fill) {
    PageMessage message(fill ? "fill" : "picture");
    message.Int("width", picture.width())
        .Int("height", picture.height())
        .Int("left", part.left)
        .Int("top", part.top)
        .Int("columns", part.right - part.left)
        .Int("rows", part.bottom - part.top);
    if (fill) {
        PostToPage(message.Int("colour", *fill & 0xFFFFFF));
        return;
    }
    std::vector<uint8_t> rgba;
    rgba.reserve(size_t(part.right - part.left) * size_t(part.bottom - part.top) * 4);
    for (int32_t y = part.top; y < part.bottom; ++y) {
        AppendRgba(rgba, std::span(picture.pixels())
                             .subspan(size_t(y) * size_t(picture.width()) + size_t(part.left),
                                      size_t(part.right - part.left)));
    }
    PostToPage(message, rgba);
}

void DispatchWindowEvent(const PageEvent &event, bool windowTakesInput) {
    PageClient &client = ThePageClient();
    switch (event.kind) {
        case PageEventKind::kResize:
            client.width = event.width;
            client.height = event.height;
            if (client.area != nullptr) {
                client.area->Resize(event.width, event.height);
            }
            return;
        case PageEventKind::kCommand:
            if (CWnd *window = PageWindow(); windowTakesInput && event.dialog == 0 && window) {
                window->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(event.id), 0), 0);
                DeliverDownloads();
            }
            return;
        default:
            return;
    }
}

std::vector<PageObject> MenuItemObjects(std::span<const MenuItemTemplate> items) {
    std::vector<PageObject> objects;
    for (const MenuItemTemplate &item : items) {
        objects.push_back(PageObject().Int("id", item.id).Text("text", item.text));
    }
    return objects;
}
