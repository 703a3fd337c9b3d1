// The Windows half of the start-up and the application's message loop.
#include "platform/app.h"

#include "platform/backend.h"
#include "platform/exceptions.h"
#include "platform/win32/command_keys.h"
#include "platform/win32/text.h"
#include "platform/wnd.h"

void backend::ConnectWindowSystem(const char *) {
    // One pixel of a picture is one pixel of the screen: no scaling for high-density displays.
    SetProcessDPIAware();
}

void AfxWinTerm() {}

int CWinApp::Run() {
    MSG message{};
    for (;;) {
        if (!PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) {
            CallFromEventLoop([this] { OnIdle(0); });
        }
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            quitCode_ = int(message.wParam);
            break;
        }
        if (got == -1) {
            quitCode_ = -1;
            break;
        }
        if (TranslateCommandKey(message)) {
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return ExitInstance();
}
