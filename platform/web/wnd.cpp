// Window objects on the page: the one attached to the page has its title as caption and the
// canvas as client area; any other has no system window, and its operations do nothing.
#include "platform/wnd.h"

#include <algorithm>

#include "platform/app.h"
#include "platform/web/page_client.h"
#include "platform/web/page_port.h"

namespace {

bool OnPage(const CWnd *window) {
    return window != nullptr && ThePageClient().window == window;
}

std::string pageCaption;

}  // namespace

CWnd::~CWnd() {
    if (OnPage(this)) {
        ThePageClient().window = nullptr;
    }
}

CWnd *CWnd::FromHandlePermanent(const QWidget *) {
    return nullptr;
}

void CWnd::Attach(QWidget *widget) {
    widget_ = widget;
}

QWidget *CWnd::Detach() {
    QWidget *widget = widget_;
    widget_ = nullptr;
    return widget;
}

void CWnd::SetWindowText(const char *text) {
    if (!OnPage(this)) {
        return;
    }
    // What was drawn before the caption changes reaches the page before it.
    ShowPicture();
    pageCaption = text != nullptr ? text : "";
    PostToPage("{\"type\":\"caption\",\"text\":" + JsonString(pageCaption) + "}");
}

std::string CWnd::GetWindowText() const {
    return OnPage(this) ? pageCaption : std::string();
}

void CWnd::GetClientRect(RECT *rect) const {
    *rect = {};
    if (OnPage(this)) {
        rect->right = ThePageClient().picture.width();
        rect->bottom = ThePageClient().picture.height();
    }
}

void CWnd::InvalidateRect(const RECT *rect, BOOL erase) {
    if (!OnPage(this) || erase == FALSE) {
        return;
    }
    // The class's black brush over the part asked for; the page is told at the next update.
    const PixelBuffer buffer = ThePageClient().picture.buffer();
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
    if (OnPage(this)) {
        ShowPicture();
    }
}

BOOL CWnd::ShowWindow(int) {
    // The page is always shown.
    return OnPage(this) ? TRUE : FALSE;
}

BOOL CWnd::DestroyWindow() {
    if (!OnPage(this)) {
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
    if (!OnPage(this)) {
        return FALSE;
    }
    ThePageClient().posted.push_back({message, wParam, lParam});
    return TRUE;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            return RouteCommand(wParam, lParam);
        case WM_CLOSE:
            OnClose();
            return 0;
        case WM_DESTROY:
            OnDestroy();
            return 0;
        case WM_NCDESTROY:
            OnNcDestroy();
            return 0;
        default:
            return 0;
    }
}

BOOL CWnd::RouteCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    const UINT code = lParam == 0 ? 0 : HIWORD(wParam);
    return OnCmdMsg(id, code) ? TRUE : FALSE;
}

void CWnd::OnClose() {
    DestroyWindow();
}

void CWnd::OnDestroy() {
    CWinApp *app = AfxGetApp();
    if (app != nullptr && app->m_pMainWnd == this) {
        PostQuitMessage(0);
    }
}

void CWnd::OnNcDestroy() {
    CWinApp *app = AfxGetApp();
    if (app != nullptr && app->m_pMainWnd == this) {
        app->m_pMainWnd = nullptr;
    }
    if (OnPage(this)) {
        ThePageClient().window = nullptr;
    }
    PostNcDestroy();
}
