// The headless half of the start-up and the event loop, which delivers the queued input in
// order and, once there is none, asks the driver for more.
#include "platform/app.h"

#include "platform/backend.h"
#include "platform/headless/system.h"

void backend::ConnectWindowSystem(const char *) {
    // The system is in memory: there is nothing to connect to, and nothing can fail.
}

bool backend::RegisterSystemClass(const char *, const WindowClass &) {
    // The system keeps no classes; the layer's own table is all there is.
    return true;
}

void AfxWinTerm() {}

int CWinApp::Run() {
    const std::optional<int> quit = headless::RunApplicationLoop([this] { OnIdle(0); });
    if (quit) {
        quitCode_ = *quit;
    } else {
        AfxReportError("the event loop ended: no more input will come");
        quitCode_ = -1;
    }
    return ExitInstance();
}

void PostQuitMessage(int exitCode) {
    headless::Queue({.kind = headless::Input::Kind::kQuit, .exitCode = exitCode});
}
