#include "platform/frame_wnd.h"

#include <string>

#include "platform/app.h"
#include "platform/frame_request.h"
#include "platform/resource_table.h"
#include "platform/win32/frame_window.h"
#include "platform/win32/text.h"
#include "platform/window_class.h"

namespace {

// The client size a window of default size gets: room for the egg of the default settings
// (about 373 pixels across) with a margin all round.

// A menu bar of plain command items, the system's own.
HMENU MenuBarOf(std::span<const MenuItemTemplate> items) {
    HMENU bar = CreateMenu();
    for (const MenuItemTemplate &item : items) {
        AppendMenuW(bar, MF_STRING, item.id, WideFromUtf8(item.text).c_str());
    }
    return bar;
}

}  // namespace

CFrameWnd::~CFrameWnd() {
    if (hwnd_ != nullptr) {
        // Detached first, so that the window's last messages reach no object.
        ::DestroyWindow(Detach());
    }
    delete frame_;
}

BOOL CFrameWnd::Create(const char *className, const char *windowName, DWORD style, const RECT &rect,
                       CWnd *parent, const char *menuName) {
    const std::optional<FrameRequest> request = FindFrameRequest(*this, className, menuName);
    if (!request) {
        return FALSE;
    }
    const WindowClass *windowClass = request->windowClass;
    const std::span<const MenuItemTemplate> menuItems = request->menu;

    HMENU menu = menuItems.empty() ? nullptr : MenuBarOf(menuItems);
    SIZE outer = RequestedFrameSize(rect).value_or(SIZE{CW_USEDEFAULT, CW_USEDEFAULT});
    if (outer.cx == CW_USEDEFAULT) {
        RECT frame{0, 0, kDefaultClientSize.cx, kDefaultClientSize.cy};
        AdjustWindowRectEx(&frame, style & ~WS_VISIBLE, menu != nullptr, 0);
        outer = {frame.right - frame.left, frame.bottom - frame.top};
    }
    delete frame_;
    frame_ = new Win32FrameWindow(*windowClass);
    // With a default left the system places the top too: any other y would be taken for a
    // show command.
    HWND created = CreateWindowExW(
        0, WideFromUtf8(className).c_str(),
        WideFromUtf8(windowName != nullptr ? windowName : "").c_str(), style, rect.left,
        rect.left == CW_USEDEFAULT ? CW_USEDEFAULT : rect.top, outer.cx, outer.cy,
        parent != nullptr ? parent->GetSafeHwnd() : nullptr, menu, GetModuleHandleW(nullptr), this);
    if (created == nullptr) {
        AfxReportError("cannot create a window: system error " + std::to_string(GetLastError()));
        if (menu != nullptr) {
            DestroyMenu(menu);
        }
        if (hwnd_ != nullptr) {
            Detach();
        }
        delete frame_;
        frame_ = nullptr;
        return FALSE;
    }
    return TRUE;
}

ClientArea *CFrameWnd::GetClientArea() const {
    return hwnd_ != nullptr && frame_ != nullptr ? frame_->client() : nullptr;
}

void CFrameWnd::PostNcDestroy() {
    delete this;
}
