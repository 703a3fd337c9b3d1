/*
 * Keeps the page's one window record and brings events to the window object bound to it. A resize
 * updates the record and then the client area, a menu command becomes WM_COMMAND, and posted
 * messages wait in the record's queue until a loop drains it.
 */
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
    // The first serial is 1, since 0 in an event's dialog field means the window itself.
    return ++serial;
}

CWnd *PageWindow() {
    return CWnd::FromHandlePermanent(&ThePageClient());
}

void DeliverPostedMessages() {
    PageClient &client = ThePageClient();
    while (!client.posted.empty()) {
        // Copied and removed before sending, because the handler may post to this same queue.
        const PageClient::Posted posted = client.posted.front();
        client.posted.pop_front();
        // Looked up for each message, as the previous one may have destroyed the window.
        if (CWnd *window = PageWindow()) {
            window->SendMessage(posted.message, posted.wParam, posted.lParam);
        }
    }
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
