/*
 * Passes the renderer's calls on to the window and, while one is open, to the drawing context;
 * during a grid it also turns a waiting close request into a cancellation.
 */
#include "shell/window_surface.h"

#include "platform/close_request.h"
#include "platform/gdi.h"
#include "platform/wnd.h"

void WindowSurface::SetCaption(const char *text) {
    window_.SetWindowText(text);
}

ClientSize WindowSurface::GetClientSize() {
    RECT client;
    window_.GetClientRect(&client);
    // A client rectangle starts at 0,0, so its right and bottom are the width and height.
    return {client.right, client.bottom};
}

void WindowSurface::EraseClientArea() {
    window_.InvalidateRect(nullptr, TRUE);
    window_.UpdateWindow();
}

void WindowSurface::SelectWhitePen() {
    if (dc_) {
        dc_->SelectObject(GetStockObject(WHITE_PEN));
    }
}

void WindowSurface::GridProgress() {
    if (dc_)
        dc_->ShowIfDue();
    const auto now = now_();
    // Once cancellation is requested, the window is not asked again.
    if (now - lastCloseCheck_ < kCloseCheckInterval || cancellation_.requested())
        return;
    lastCloseCheck_ = now;
    if (CloseRequestWaiting(window_))
        cancellation_.Request();
}
