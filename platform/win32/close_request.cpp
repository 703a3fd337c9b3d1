#include "platform/close_request.h"

#include "platform/win_types.h"
#include "platform/wnd.h"

namespace {

int reading = 0;

// At most this many paints in one look: each validates what it paints, so more would mean a
// window that never stops asking.
constexpr int kPaintsPerLook = 8;

}  // namespace

bool CloseRequestWaiting(const CWnd &window) {
    HWND handle = window.GetSafeHwnd();
    if (handle == nullptr) {
        return false;
    }
    ++reading;
    // Looking at the queue lets the system take in what the window system sent: moves and
    // resizes reach the window at once, paints are done here, and input stays queued in order.
    MSG message;
    for (int paints = 0;
         paints < kPaintsPerLook && PeekMessageW(&message, handle, WM_PAINT, WM_PAINT, PM_REMOVE);
         ++paints) {
        DispatchMessageW(&message);
    }
    // A close request is the close box's system command, or WM_CLOSE posted by another program.
    const bool asked =
        PeekMessageW(&message, handle, WM_CLOSE, WM_CLOSE, PM_NOREMOVE) != 0 ||
        (PeekMessageW(&message, handle, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_NOREMOVE) != 0 &&
         (message.wParam & 0xFFF0) == SC_CLOSE);
    --reading;
    return asked;
}

bool ReadingPastInput() {
    return reading > 0;
}
