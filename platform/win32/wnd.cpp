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

// Marks a window that was asked to close while disabled.
constexpr wchar_t kCloseHeld[] = L"EggCloseHeld";

// A window is disabled while a modal window it owns is open (a dialog, a message box, a file
// dialog), whose loop runs under the window object's handler: a close request then destroying
// the window would pull both from under that loop, and the system itself drops the close box's
// command. Either request is kept until the window is enabled again, then acted on as one
// that came then. True when the request was kept.
bool HoldCloseWhileDisabled(HWND handle, UINT message, WPARAM wParam) {
    const bool close =
        message == WM_CLOSE || (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE);
    if (!close || IsWindowEnabled(handle)) {
        return false;
    }
    SetPropW(handle, kCloseHeld, reinterpret_cast<HANDLE>(1));
    return true;
}

// Posted, so that the modal loop that just enabled the window ends before the close comes.
void ActOnHeldClose(HWND handle, UINT message, WPARAM wParam) {
    if (message == WM_ENABLE && wParam != 0 && RemovePropW(handle, kCloseHeld) != nullptr) {
        PostMessageW(handle, WM_CLOSE, 0, 0);
    } else if (message == WM_NCDESTROY) {
        RemovePropW(handle, kCloseHeld);
    }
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
    if (HoldCloseWhileDisabled(handle, message, wParam)) {
        return 0;
    }
    ActOnHeldClose(handle, message, wParam);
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
        case WM_SETCURSOR:
            if (client != nullptr && client->OnSetCursor()) {
                return TRUE;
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
