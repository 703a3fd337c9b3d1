// Window objects on the page: the one attached to the page has its title as caption and the
// canvas as client area; any other has no system window, and its operations do nothing.
#include "platform/wnd.h"

#include "platform/backend.h"
#include "platform/web/page_client.h"
#include "platform/web/page_port.h"

namespace {

std::string pageCaption;

}  // namespace

void backend::SetCaption(HWND, const char *text) {
    pageCaption = text;
    PostToPage(PageMessage("caption").Text("text", pageCaption));
}

std::string backend::Caption(HWND) {
    return pageCaption;
}

SIZE backend::ClientSize(HWND window) {
    return {window->width, window->height};
}

// The page paints nothing but the canvas, which is the frame window's client area.
void backend::InvalidateWindow(HWND, const RECT *, bool) {}

void backend::PaintWindowNow(HWND) {}

BOOL CWnd::ShowWindow(int) {
    // The page is always shown.
    return hwnd_ != nullptr ? TRUE : FALSE;
}

BOOL CWnd::DestroyWindow() {
    if (hwnd_ == nullptr) {
        return FALSE;
    }
    SendDestroyMessages();
    return TRUE;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return WindowProc(message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd_ == nullptr) {
        return FALSE;
    }
    hwnd_->posted.push_back({message, wParam, lParam});
    return TRUE;
}
