// The window operations every backend shares: a window with a client area of its own draws
// and measures through it, any other through the system window.
#include "platform/wnd.h"

#include "platform/backend.h"
#include "platform/client_area.h"

void CWnd::SetWindowText(const char *text) {
    if (hwnd_ == nullptr) {
        return;
    }
    // What was drawn before the caption changes reaches the screen before it.
    if (ClientArea *client = GetClientArea()) {
        client->FlushOpenContexts();
    }
    backend::SetCaption(hwnd_, text != nullptr ? text : "");
}

std::string CWnd::GetWindowText() const {
    return hwnd_ != nullptr ? backend::Caption(hwnd_) : std::string();
}

void CWnd::GetClientRect(RECT *rect) const {
    *rect = {};
    if (hwnd_ == nullptr) {
        return;
    }
    const ClientArea *client = GetClientArea();
    const SIZE size = client != nullptr ? client->ShownSize() : backend::ClientSize(hwnd_);
    rect->right = size.cx;
    rect->bottom = size.cy;
}

void CWnd::InvalidateRect(const RECT *rect, BOOL erase) {
    if (hwnd_ == nullptr) {
        return;
    }
    if (ClientArea *client = GetClientArea()) {
        client->Invalidate(rect, erase != FALSE);
    } else {
        backend::InvalidateWindow(hwnd_, rect, erase != FALSE);
    }
}

void CWnd::UpdateWindow() {
    if (hwnd_ == nullptr) {
        return;
    }
    if (ClientArea *client = GetClientArea()) {
        client->PaintPendingNow();
    } else {
        backend::PaintWindowNow(hwnd_);
    }
}
