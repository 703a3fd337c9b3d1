// Window objects on the page: the one attached to the page has its title as caption and the
// canvas as client area; any other has no system window, and its operations do nothing.
#include "platform/wnd.h"

#include <algorithm>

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
    ShowPicture();
    pageCaption = text != nullptr ? text : "";
    PostToPage("{\"type\":\"caption\",\"text\":" + JsonString(pageCaption) + "}");
}

std::string CWnd::GetWindowText() const {
    return widget_ != nullptr ? pageCaption : std::string();
}

void CWnd::GetClientRect(RECT *rect) const {
    *rect = {};
    if (widget_ != nullptr) {
        rect->right = widget_->picture.width();
        rect->bottom = widget_->picture.height();
    }
}

void CWnd::InvalidateRect(const RECT *rect, BOOL erase) {
    if (widget_ == nullptr || erase == FALSE) {
        return;
    }
    // The class's black brush over the part asked for; the page is told at the next update.
    const PixelBuffer buffer = widget_->picture.buffer();
    RECT area{0, 0, buffer.width, buffer.height};
    if (rect != nullptr) {
        area = {std::max(rect->left, 0), std::max(rect->top, 0),
                std::min(rect->right, buffer.width), std::min(rect->bottom, buffer.height)};
    }
    for (LONG y = area.top; y < area.bottom; ++y) {
        for (LONG x = area.left; x < area.right; ++x) {
            buffer.at(x, y) = kPixelBlack;
        }
    }
}

void CWnd::UpdateWindow() {
    if (widget_ != nullptr) {
        ShowPicture();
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
