// Window objects on the page: the one attached to the page has its title as caption and the
// canvas as client area; any other has no system window, and its operations do nothing.
#include "platform/wnd.h"

#include "platform/client_area.h"
#include "platform/web/page_client.h"
#include "platform/web/page_port.h"

namespace {

std::string pageCaption;

}  // namespace

void CWnd::SetWindowText(const char *text) {
    if (widget_ == nullptr) {
        return;
    }
    // What was drawn before the caption changes reaches the page before it.
    if (ClientArea *client = GetClientArea()) {
        client->FlushOpenContexts();
    }
    pageCaption = text != nullptr ? text : "";
    PostToPage(PageMessage("caption").Text("text", pageCaption));
}

std::string CWnd::GetWindowText() const {
    return widget_ != nullptr ? pageCaption : std::string();
}

void CWnd::GetClientRect(RECT *rect) const {
    *rect = {};
    if (widget_ == nullptr) {
        return;
    }
    if (const ClientArea *client = GetClientArea()) {
        rect->right = client->pixels().width;
        rect->bottom = client->pixels().height;
    } else {
        rect->right = widget_->width;
        rect->bottom = widget_->height;
    }
}

void CWnd::InvalidateRect(const RECT *rect, BOOL erase) {
    if (ClientArea *client = widget_ != nullptr ? GetClientArea() : nullptr) {
        client->Invalidate(rect, erase != FALSE);
    }
}

void CWnd::UpdateWindow() {
    if (ClientArea *client = widget_ != nullptr ? GetClientArea() : nullptr) {
        client->PaintPendingNow();
    }
}

BOOL CWnd::ShowWindow(int) {
    // The page is always shown.
    return widget_ != nullptr ? TRUE : FALSE;
}

BOOL CWnd::DestroyWindow() {
    if (widget_ == nullptr) {
        return FALSE;
    }
    SendMessage(WM_DESTROY);
    // The last message: the object may be gone afterwards, so nothing of it is touched.
    SendMessage(WM_NCDESTROY);
    return TRUE;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return WindowProc(message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (widget_ == nullptr) {
        return FALSE;
    }
    widget_->posted.push_back({message, wParam, lParam});
    return TRUE;
}
