// Frame windows on the headless system: a system window with the menu bar's items and a client
// area of the asked size, or of the size the desktop's backend gives by default.
#include "platform/frame_wnd.h"

#include "platform/frame_request.h"
#include "platform/headless/client_area.h"
#include "platform/headless/system.h"

namespace {

// Room for the egg of the default settings with a margin all round, as on the desktop.

class HeadlessFrame final : public SystemFrame {
public:
    HeadlessFrame(HWND window, const WindowClass &windowClass, SIZE size)
        : area(window, windowClass, size.cx, size.cy) {}

    ClientArea *client() override { return &area; }

    HeadlessClientArea area;
};

}  // namespace

CFrameWnd::~CFrameWnd() {
    if (hwnd_ != nullptr) {
        headless::RemoveSystemWindow(Detach());
    }
    delete frame_;
}

BOOL CFrameWnd::Create(const char *className, const char *windowName, DWORD style, const RECT &rect,
                       CWnd *parent, const char *menuName) {
    const std::optional<FrameRequest> request = FindFrameRequest(*this, className, menuName);
    if (!request) {
        return FALSE;
    }
    const SIZE size = RequestedFrameSize(rect).value_or(kDefaultClientSize);

    HWND window = headless::CreateSystemWindow(headless::WindowKind::kFrame,
                                               parent != nullptr ? parent->GetSafeHwnd() : nullptr);
    window->caption = windowName != nullptr ? windowName : "";
    window->menu.assign(request->menu.begin(), request->menu.end());
    auto *frame = new HeadlessFrame(window, *request->windowClass, size);
    window->area = &frame->area;
    frame_ = frame;
    Attach(window);
    window->visible = (style & WS_VISIBLE) != 0;
    return TRUE;
}

ClientArea *CFrameWnd::GetClientArea() const {
    return hwnd_ != nullptr && frame_ != nullptr ? frame_->client() : nullptr;
}

void CFrameWnd::PostNcDestroy() {
    delete frame_;
    frame_ = nullptr;
    delete this;
}
