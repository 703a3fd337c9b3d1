// What creating a frame window takes from the registered window classes and the program's
// resources, looked up alike on every platform before any system window is made.
#pragma once

#include <optional>
#include <span>

#include "platform/menu_resource.h"
#include "platform/window_class.h"

class CWnd;

struct FrameRequest {
    const WindowClass *windowClass;
    std::span<const MenuItemTemplate> menu;  // empty for a window without a menu bar
};

// The class and the menu items for this window object, or nothing after a line on stderr
// that says why: the object has a window already, the class is not registered, or the menu
// is not in the resources (a null menu name asks for none).
std::optional<FrameRequest> FindFrameRequest(const CWnd &window, const char *className,
                                             const char *menuName);
