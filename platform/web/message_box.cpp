// Message boxes on the page: an HTML dialog with the text, the caption and one OK button (or
// OK and Cancel), over everything else on the page until it is closed.
#include "platform/message_box.h"

#include "platform/web/page_client.h"
#include "platform/web/page_port.h"

namespace {

const char *IconOf(UINT type) {
    switch (type & 0xF0) {
        case MB_ICONHAND:
            return "stop";
        case MB_ICONQUESTION:
            return "question";
        case MB_ICONEXCLAMATION:
            return "warning";
        case MB_ICONASTERISK:
            return "information";
        default:
            return "";
    }
}

}  // namespace

int MessageBoxA(CWnd *, const char *text, const char *caption, UINT type) {
    const int serial = NextPageSerial();
    const bool cancels = (type & 0x0F) == MB_OKCANCEL;
    PostToPage(PageMessage("messageBox")
                   .Int("serial", serial)
                   .Text("text", text != nullptr ? text : "")
                   .Text("caption", caption != nullptr ? caption : "")
                   .Text("icon", IconOf(type))
                   .Bool("cancel", cancels));
    PageClient &client = ThePageClient();
    ++client.modalLoops;
    int chosen = IDOK;
    for (;;) {
        DeliverPostedMessages();
        if (client.quit) {
            // The quit message ends the box as its close button would, and stays for Run.
            PostToPage(PageMessage("dialogEnd").Int("serial", serial));
            chosen = cancels ? IDCANCEL : IDOK;
            break;
        }
        const PageEvent event = WaitForPageEvent();
        // OK of a box with Cancel comes as its command; Cancel, Esc and the close button close.
        if (event.dialog == serial && event.kind == PageEventKind::kCommand && event.id == IDOK) {
            break;
        }
        if (event.dialog == serial && event.kind == PageEventKind::kClose) {
            chosen = cancels ? IDCANCEL : IDOK;
            break;
        }
        DispatchWindowEvent(event, false);
    }
    --client.modalLoops;
    return chosen;
}
