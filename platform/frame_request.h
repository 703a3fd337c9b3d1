// What creating a frame window takes from the registered window classes and the program's
// resources, looked up alike on every platform before any system window is made.
#pragma once

#include <optional>
#include <span>

#include "platform/menu_resource.h"
#include "platform/win_types.h"
#include "platform/window_class.h"

class CWnd;

// The client size of a frame whose rectangle leaves the size to the system, where the system
// does not choose one itself.
inline constexpr SIZE kDefaultClientSize{520, 460};

struct FrameRequest {
    const WindowClass *windowClass;
    std::span<const MenuItemTemplate> menu;  // empty for a window without a menu bar
};

// The class and the menu items for this window object, or nothing after a line on stderr
// that says why: the object has a window already, the class is not registered, or the menu
// is not in the resources (a null menu name asks for none).
std::optional<FrameRequest> FindFrameRequest(const CWnd &window, const char *className,
                                             const char *menuName);

// The frame's size as its rectangle asks for it, or nothing where the rectangle leaves the
// size to the system: its width and height wrap as 32-bit values, so rectDefault yields
// CW_USEDEFAULT for both.
std::optional<SIZE> RequestedFrameSize(const RECT &rect);
