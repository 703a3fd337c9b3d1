// The frame window on the page: the page has one, whose title is the window's caption, whose
// menu bar is the row of commands above the canvas, and whose client area is the canvas.
#include "platform/frame_wnd.h"

#include "platform/app.h"
#include "platform/frame_request.h"
#include "platform/web/frame_window.h"
#include "platform/web/page_client.h"
#include "platform/web/page_port.h"

CFrameWnd::~CFrameWnd() {
    if (hwnd_ != nullptr) {
        Detach();
        ThePageClient().area = nullptr;
    }
    delete frame_;
}

BOOL CFrameWnd::Create(const char *className, const char *windowName, DWORD, const RECT &, CWnd *,
                       const char *menuName) {
    const std::optional<FrameRequest> request = FindFrameRequest(*this, className, menuName);
    if (!request) {
        return FALSE;
    }
    PageClient &page = ThePageClient();
    if (PageWindow() != nullptr) {
        AfxReportError("cannot create a window: the page has one already");
        return FALSE;
    }
    auto *frame = new PageFrameWindow(*request->windowClass, page.width, page.height);
    frame_ = frame;
    page.area = &frame->area;
    Attach(&page);
    PostToPage(PageMessage("menu").Objects("items", MenuItemObjects(request->menu)));
    SetWindowText(windowName);
    return TRUE;
}

ClientArea *CFrameWnd::GetClientArea() const {
    return frame_ != nullptr ? frame_->client() : nullptr;
}

void CFrameWnd::PostNcDestroy() {
    ThePageClient().area = nullptr;
    delete frame_;
    frame_ = nullptr;
    delete this;
}
