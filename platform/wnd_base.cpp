// The parts of a window object that are the same on every platform: which object a system
// window belongs to, and the messages of a window's life.
#include <unordered_map>

#include "platform/app.h"
#include "platform/wnd.h"

namespace {

// Which window object each system window belongs to.
std::unordered_map<HWND, CWnd *> &PermanentMap() {
    static std::unordered_map<HWND, CWnd *> map;
    return map;
}

}  // namespace

CWnd::~CWnd() {
    if (hwnd_ != nullptr) {
        Detach();
    }
}

CWnd *CWnd::FromHandlePermanent(HWND window) {
    const auto found = PermanentMap().find(window);
    return found == PermanentMap().end() ? nullptr : found->second;
}

void CWnd::Attach(HWND window) {
    hwnd_ = window;
    PermanentMap()[window] = this;
}

HWND CWnd::Detach() {
    HWND window = hwnd_;
    PermanentMap().erase(window);
    hwnd_ = nullptr;
    return window;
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
    // Without a handler the command goes to default processing, which does nothing with it.
    return OnCmdMsg(id, code) ? TRUE : FALSE;
}

void CWnd::SendDestroyMessages() {
    SendMessage(WM_DESTROY);
    SendMessage(WM_NCDESTROY);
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
    Detach();
    PostNcDestroy();
}
