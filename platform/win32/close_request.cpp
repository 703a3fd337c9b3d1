// Close requests during a draw on Windows: the system's window manager side (Wine's X11 driver
// among them) posts a close from the title bar as WM_SYSCOMMAND with SC_CLOSE, a program as
// WM_CLOSE. Both are looked at where they wait in the queue and left there.
#include "platform/close_request.h"

#include "platform/win32/windows_api.h"
#include "platform/wnd.h"

namespace {

bool reading = false;

}  // namespace

bool ReadingPastInput() {
    return reading;
}

bool CloseRequestWaiting(const CWnd &window) {
    HWND hwnd = window.GetSafeHwnd();
    if (hwnd == nullptr)
        return false;
    reading = true;
    MSG message;
    // Paints, taken out of the queue and handled; every other message stays in its order.
    while (PeekMessageW(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
        DispatchMessageW(&message);
    bool requested = PeekMessageW(&message, hwnd, WM_CLOSE, WM_CLOSE, PM_NOREMOVE) != 0;
    if (!requested && PeekMessageW(&message, hwnd, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_NOREMOVE))
        requested = (message.wParam & 0xFFF0) == SC_CLOSE;
    reading = false;
    return requested;
}
