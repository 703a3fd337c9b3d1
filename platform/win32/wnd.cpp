/*
 * Carries system messages to window objects, and the objects' window operations to the system.
 * LayerWindowProc runs Dispatch inside CallFromEventLoop; Dispatch ties object and handle together
 * at WM_NCCREATE and looks the object up by handle for later messages. Painting, sizing and
 * context menus go to the object's client area, commands and the end of a window's life to its
 * WindowProc. The CWnd operations test widget_ first, and those that concern the picture prefer
 * the client area to the system's own call.
 */
#include "platform/wnd.h"

#include "platform/client_area.h"
#include "platform/exceptions.h"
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
        // The creation parameter arrives as a void pointer, so whoever creates the window must
        // pass it as a CWnd pointer; a null one leaves the window without an object.
        if (auto *window = static_cast<CWnd *>(create->lpCreateParams)) {
            window->Attach(handle);
            if (ClientArea *client = window->GetClientArea()) {
                client->AttachWindow(handle);
            }
        }
        return DefWindowProcW(handle, message, wParam, lParam);
    }
    CWnd *window = CWnd::FromHandlePermanent(handle);
    // Windows can send messages such as WM_GETMINMAXINFO before WM_NCCREATE, when no object is
    // attached yet.
    if (window == nullptr) {
        return DefWindowProcW(handle, message, wParam, lParam);
    }
    ClientArea *client = window->GetClientArea();
    switch (message) {
        case WM_ERASEBKGND:
            // The picture is what shows; it erases itself with the class's brush.
            if (client != nullptr) {
                // Nonzero tells Windows the background is done, so it does not fill it with the
                // class brush.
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
    // WM_NCDESTROY can end in the object deleting itself, so from here on only the handle and the
    // result are used.
    const LRESULT result = WindowMessages::Deliver(*window, message, wParam, lParam);
    // A close request is the window object's to grant; the others end the window either way.
    if (message == WM_CLOSE || message == WM_COMMAND) {
        // Default processing of WM_CLOSE would destroy the window even when OnClose chose to keep
        // it.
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

void CWnd::SetWindowText(const char *text) {
    if (widget_ == nullptr) {
        return;
    }
    // What was drawn before the caption changes reaches the screen before it.
    if (ClientArea *client = GetClientArea()) {
        client->FlushOpenContexts();
    }
    SetWindowTextW(widget_, WideFromUtf8(text != nullptr ? text : "").c_str());
}

std::string CWnd::GetWindowText() const {
    if (widget_ == nullptr) {
        return {};
    }
    // One character more than the length, for the terminator: "Egg" needs 4. The resize then cuts
    // the text to the count really copied, since the reported length may be larger than the text.
    std::wstring text(size_t(GetWindowTextLengthW(widget_)) + 1, L'\0');
    text.resize(size_t(GetWindowTextW(widget_, text.data(), int(text.size()))));
    return Utf8FromWide(text);
}

void CWnd::GetClientRect(RECT *rect) const {
    *rect = {};
    if (widget_ == nullptr) {
        return;
    }
    if (const ClientArea *client = GetClientArea()) {
        rect->right = client->shownSize().cx;
        rect->bottom = client->shownSize().cy;
    } else {
        ::GetClientRect(widget_, rect);
    }
}

void CWnd::InvalidateRect(const RECT *rect, BOOL erase) {
    if (widget_ == nullptr) {
        return;
    }
    if (ClientArea *client = GetClientArea()) {
        client->Invalidate(rect, erase != FALSE);
    } else {
        ::InvalidateRect(widget_, rect, erase);
    }
}

void CWnd::UpdateWindow() {
    if (widget_ == nullptr) {
        return;
    }
    if (ClientArea *client = GetClientArea()) {
        client->PaintPendingNow();
    } else {
        ::UpdateWindow(widget_);
    }
}

BOOL CWnd::ShowWindow(int command) {
    if (widget_ == nullptr) {
        return FALSE;
    }
    // The system returns whether the window was visible before, not whether the call succeeded.
    return ::ShowWindow(widget_, command) != FALSE ? TRUE : FALSE;
}

BOOL CWnd::DestroyWindow() {
    if (widget_ == nullptr) {
        return FALSE;
    }
    // WM_DESTROY and WM_NCDESTROY come through the window procedure; the object may be gone
    // afterwards, so nothing of it is touched.
    return ::DestroyWindow(widget_);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (widget_ == nullptr) {
        // Without a system window the object handles the message directly; with one, it passes
        // through LayerWindowProc and so also gets the default processing there.
        return WindowProc(message, wParam, lParam);
    }
    return SendMessageW(widget_, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (widget_ == nullptr) {
        return FALSE;
    }
    return PostMessageW(widget_, message, wParam, lParam);
}
