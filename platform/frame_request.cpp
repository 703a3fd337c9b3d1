/*
 * Checks what a frame window needs before it is made, stopping at the first thing wrong with one
 * reported line, and works out the size its rectangle asks for.
 */
#include "platform/frame_request.h"

#include <cstdint>
#include <string>

#include "platform/app.h"
#include "platform/resource_table.h"
#include "platform/wnd.h"

std::optional<FrameRequest> FindFrameRequest(const CWnd &window, const char *className,
                                             const char *menuName) {
    if (window.GetSafeHwnd() != nullptr) {
        AfxReportError("cannot create a window: this object has one already");
        return std::nullopt;
    }
    const WindowClass *windowClass = FindWindowClass(className);
    if (windowClass == nullptr) {
        AfxReportError(std::string("cannot create a window: no window class \"") +
                       (className != nullptr ? className : "") + "\"");
        return std::nullopt;
    }
    std::span<const MenuItemTemplate> menuItems;
    if (menuName != nullptr) {
        const MenuTemplate *menu = FindMenuTemplate(AfxGetResources().menus, menuName);
        menuItems = menu != nullptr ? MenuItemsOf(*menu) : menuItems;
        // A name not found and a menu that yields no items both end here, so an empty span in the
        // result means only that no menu was asked for.
        if (menuItems.empty()) {
            AfxReportError(std::string("cannot create a window: no usable menu \"") + menuName +
                           "\" in the program's resources");
            return std::nullopt;
        }
    }
    return FrameRequest{windowClass, menuItems};
}

std::optional<SIZE> RequestedFrameSize(const RECT &rect) {
    // Unsigned subtraction wraps where signed would overflow: left CW_USEDEFAULT and right 0 give
    // CW_USEDEFAULT again. Only the width decides below; the height is not tested.
    const auto width = LONG(uint32_t(rect.right) - uint32_t(rect.left));
    const auto height = LONG(uint32_t(rect.bottom) - uint32_t(rect.top));
    if (width == CW_USEDEFAULT) {
        return std::nullopt;
    }
    return SIZE{width, height};
}
