// Window operations on the headless system: captions and sizes are the system window's, and
// posted messages wait in the input queue in order with the rest.
#include "platform/wnd.h"

#include "platform/backend.h"
#include "platform/headless/client_area.h"
#include "platform/headless/system.h"

void backend::SetCaption(HWND window, const char *text) {
    window->caption = text;
}

std::string backend::Caption(HWND window) {
    return window->caption;
}

SIZE backend::ClientSize(HWND window) {
    return window->area != nullptr ? window->area->ShownSize() : SIZE{};
}

// Only a frame's client area has pixels; a dialog's and a box's are the system's to paint.
void backend::InvalidateWindow(HWND, const RECT *, bool) {}

void backend::PaintWindowNow(HWND) {}

BOOL CWnd::ShowWindow(int command) {
    if (hwnd_ == nullptr) {
        return FALSE;
    }
    const BOOL wasVisible = hwnd_->visible ? TRUE : FALSE;
    hwnd_->visible = command != SW_HIDE;
    return wasVisible;
}

BOOL CWnd::DestroyWindow() {
    if (hwnd_ == nullptr) {
        return FALSE;
    }
    HWND window = hwnd_;
    window->visible = false;
    SendDestroyMessages();
    headless::RemoveSystemWindow(window);
    return TRUE;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return WindowProc(message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd_ == nullptr) {
        return FALSE;
    }
    headless::Queue({.kind = headless::Input::Kind::kPosted,
                     .window = hwnd_,
                     .message = message,
                     .wParam = wParam,
                     .lParam = lParam});
    return TRUE;
}
