#include "platform/web/page_client.h"

#include <string>
#include <vector>

#include "platform/client_area.h"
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

std::vector<uint8_t> RgbaBytes(std::span<const Pixel> pixels) {
    // The canvas takes R, G, B, A bytes; pixels are 0xAARRGGBB words.
    std::vector<uint8_t> rgba(pixels.size() * 4);
    size_t at = 0;
    for (const Pixel pixel : pixels) {
        rgba[at++] = static_cast<uint8_t>(pixel >> 16);
        rgba[at++] = static_cast<uint8_t>(pixel >> 8);
        rgba[at++] = static_cast<uint8_t>(pixel);
        rgba[at++] = 0xFF;
    }
    return rgba;
}

void ShowPicture(const RasterImage &picture, int32_t top, int32_t rows) {
    const auto width = static_cast<size_t>(picture.width());
    const std::span<const Pixel> pixels =
        std::span(picture.pixels())
            .subspan(static_cast<size_t>(top) * width, static_cast<size_t>(rows) * width);
    PostToPage(PageMessage("picture")
                   .Int("width", picture.width())
                   .Int("height", picture.height())
                   .Int("top", top)
                   .Int("rows", rows),
               RgbaBytes(pixels));
}

void DispatchWindowEvent(const PageEvent &event, bool windowTakesInput) {
    PageClient &client = ThePageClient();
    switch (event.kind) {
        case PageEventKind::kResize:
            client.resizes += event.width != client.width || event.height != client.height ? 1 : 0;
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
