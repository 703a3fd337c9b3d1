#include "platform/wnd.h"

#include "platform/backend.h"
#include "platform/exceptions.h"
#include "platform/win32/client_area.h"
#include "platform/win32/text.h"
#include "platform/win32/window_proc.h"

// The friend of CWnd through which the window procedure reaches the layer's handlers.
class WindowMessages {
public:
    static LRESULT Deliver(CWnd &window, UINT message, WPARAM wParam, LPARAM lParam) {
        return window.WindowProc(message, wParam, lParam);
    }
};

namespace {

// The messages the layer's window objects handle; every other goes to default processing.
bool IsLayerMessage(UINT message) {
    return message == WM_COMMAND || message == WM_CLOSE || message == WM_DESTROY ||
           message == WM_NCDESTROY;
}

LRESULT Dispatch(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto *create = reinterpret_cast<const CREATESTRUCTW *>(lParam);
        if (auto *window = static_cast<CWnd *>(create->lpCreateParams)) {
            window->Attach(handle);
            if (Win32ClientArea *client = Win32ClientOf(*window)) {
                client->AttachWindow(handle);
            }
        }
        return DefWindowProcW(handle, message, wParam, lParam);
    }
    CWnd *window = CWnd::FromHandlePermanent(handle);
    if (window == nullptr) {
        return DefWindowProcW(handle, message, wParam, lParam);
    }
    Win32ClientArea *client = Win32ClientOf(*window);
    switch (message) {
        case WM_ERASEBKGND:
            // The picture is what shows; it erases itself with the class's brush.
            if (client != nullptr) {
                return 1;
            }
            break;
        case WM_PAINT:
            if (client != nullptr) {
                client->OnPaint();
                return 0;
            }
            break;
        case WM_SIZE:
            if (client != nullptr) {
                client->OnSize(LOWORD(lParam), HIWORD(lParam), wParam == SIZE_MINIMIZED);
            }
            break;
        case WM_CONTEXTMENU:
            if (client != nullptr &&
                client->OpenContextMenu({short(LOWORD(lParam)), short(HIWORD(lParam))})) {
                return 0;
            }
            break;
        default:
            break;
    }
    if (!IsLayerMessage(message)) {
        return DefWindowProcW(handle, message, wParam, lParam);
    }
    const LRESULT result = WindowMessages::Deliver(*window, message, wParam, lParam);
    // A close request is the window object's to grant; the others end the window either way.
    if (message == WM_CLOSE || message == WM_COMMAND) {
        return result;
    }
    return DefWindowProcW(handle, message, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK LayerWindowProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    CallFromEventLoop([&] { result = Dispatch(handle, message, wParam, lParam); });
    return result;
}

void backend::SetCaption(HWND window, const char *text) {
    SetWindowTextW(window, WideFromUtf8(text).c_str());
}

std::string backend::Caption(HWND window) {
    std::wstring text(size_t(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(size_t(GetWindowTextW(window, text.data(), int(text.size()))));
    return Utf8FromWide(text);
}

SIZE backend::ClientSize(HWND window) {
    RECT rect{};
    ::GetClientRect(window, &rect);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

void backend::InvalidateWindow(HWND window, const RECT *rect, bool erase) {
    ::InvalidateRect(window, rect, erase ? TRUE : FALSE);
}

void backend::PaintWindowNow(HWND window) {
    ::UpdateWindow(window);
}

BOOL CWnd::ShowWindow(int command) {
    if (hwnd_ == nullptr) {
        return FALSE;
    }
    return ::ShowWindow(hwnd_, command) != FALSE ? TRUE : FALSE;
}

BOOL CWnd::DestroyWindow() {
    if (hwnd_ == nullptr) {
        return FALSE;
    }
    // WM_DESTROY and WM_NCDESTROY come through the window procedure; the object may be gone
    // afterwards, so nothing of it is touched.
    return ::DestroyWindow(hwnd_);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd_ == nullptr) {
        return WindowProc(message, wParam, lParam);
    }
    return SendMessageW(hwnd_, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd_ == nullptr) {
        return FALSE;
    }
    return PostMessageW(hwnd_, message, wParam, lParam);
}
