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

void ShowPicture(const RasterImage &picture) {
    // The canvas takes R, G, B, A bytes; pixels are 0xAARRGGBB words.
    std::vector<uint8_t> rgba(picture.pixels().size() * 4);
    size_t at = 0;
    for (const Pixel pixel : picture.pixels()) {
        rgba[at++] = static_cast<uint8_t>(pixel >> 16);
        rgba[at++] = static_cast<uint8_t>(pixel >> 8);
        rgba[at++] = static_cast<uint8_t>(pixel);
        rgba[at++] = 0xFF;
    }
    PostToPage("{\"type\":\"picture\",\"width\":" + std::to_string(picture.width()) +
                   ",\"height\":" + std::to_string(picture.height()) + "}",
               rgba);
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
            }
            return;
        default:
            return;
    }
}

std::string MenuItemsJson(std::span<const MenuItemTemplate> items) {
    std::string json;
    for (const MenuItemTemplate &item : items) {
        json += std::string(json.empty() ? "" : ",") + "{\"id\":" + std::to_string(item.id) +
                ",\"text\":" + JsonString(item.text) + "}";
    }
    return json;
}
