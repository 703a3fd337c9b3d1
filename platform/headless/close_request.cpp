// A look at the queue during a draw: a resize reaches its frame and what waits to be painted is
// painted, as a window system does them at once; input stays queued in its order.
#include "platform/close_request.h"

#include <algorithm>

#include "platform/headless/client_area.h"
#include "platform/headless/system.h"
#include "platform/wnd.h"

bool ReadingPastInput() {
    return headless::Reading();
}

bool CloseRequestWaiting(const CWnd &window) {
    HWND handle = window.GetSafeHwnd();
    if (handle == nullptr) {
        return false;
    }
    using Kind = headless::Input::Kind;
    headless::Reading() = true;
    std::deque<headless::Input> &queue = headless::Queued();
    std::vector<headless::Input> resizes;
    std::erase_if(queue, [&resizes](const headless::Input &input) {
        if (input.kind != Kind::kResize) {
            return false;
        }
        resizes.push_back(input);
        return true;
    });
    for (const headless::Input &resize : resizes) {
        if (resize.window->area != nullptr) {
            resize.window->area->Resize(resize.width, resize.height);
        }
    }
    if (handle->area != nullptr) {
        handle->area->PaintPendingNow();
    }
    const bool asked = std::ranges::any_of(queue, [handle](const headless::Input &input) {
        return input.kind == Kind::kClose && input.window == handle;
    });
    headless::Reading() = false;
    return asked;
}
