// The page's half of the start-up and the event loop. The loop takes the page's events in
// order, after what was posted to the window.
#include "platform/app.h"

#include "platform/backend.h"
#include "platform/web/page_client.h"
#include "platform/web/page_port.h"
#include "platform/wnd.h"

void backend::ConnectWindowSystem(const char *) {
    // The page is there before the program starts: the entry point waited for it.
}

bool backend::RegisterSystemClass(const char *, const WindowClass &) {
    // The page keeps no classes; the layer's own table is all there is.
    return true;
}

void AfxWinTerm() {}

int CWinApp::Run() {
    PageClient &client = ThePageClient();
    while (true) {
        // What was posted goes first, and the quit message only once nothing posted is left,
        // as on Windows.
        DeliverPostedMessages();
        if (client.quit) {
            break;
        }
        OnIdle(0);
        const PageEvent event = WaitForPageEvent();
        DispatchWindowEvent(event, client.modalLoops == 0);
    }
    quitCode_ = *client.quit;
    client.quit.reset();
    return ExitInstance();
}

void PostQuitMessage(int exitCode) {
    ThePageClient().quit = exitCode;
}
