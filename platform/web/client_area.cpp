#include "platform/web/client_area.h"

#include <algorithm>

#include "platform/gdi.h"
#include "platform/web/page_client.h"

PageClientArea::PageClientArea(const WindowClass &windowClass, int32_t width, int32_t height)
    : classStyle_(windowClass.style),
      background_(windowClass.background),
      picture_(std::max(width, 0), std::max(height, 0)),
      pixels_(picture_.buffer()) {
    Invalidate(nullptr, true);
}

void PageClientArea::ContextOpened(OpenContext *context) {
    openContexts_.Opened(context);
}

void PageClientArea::ContextClosed(OpenContext *context) {
    openContexts_.Closed(context);
}

void PageClientArea::FlushOpenContexts() {
    openContexts_.FlushAll();
    PaintPendingNow();
}

void PageClientArea::Invalidate(const RECT *rect, bool erase) {
    pending_ = true;
    if (!erase || background_ == nullptr || background_->kind != GdiObject::Kind::kBrush) {
        return;
    }
    RECT area{0, 0, pixels_.width, pixels_.height};
    if (rect != nullptr) {
        area = {std::max(rect->left, 0), std::max(rect->top, 0),
                std::min(rect->right, pixels_.width), std::min(rect->bottom, pixels_.height)};
    }
    const Pixel fill = PixelFromColour(background_->colour);
    for (LONG y = area.top; y < area.bottom; ++y) {
        std::fill_n(&pixels_.at(area.left, y), std::max(0, area.right - area.left), fill);
    }
}

void PageClientArea::PaintPendingNow() {
    if (pending_) {
        Show();
    }
}

void PageClientArea::Present(const PixelRect &) {
    Show();
}

void PageClientArea::Resize(int32_t width, int32_t height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == pixels_.width && height == pixels_.height) {
        return;
    }
    const PixelBuffer old = pixels_;
    RasterImage next(width, height);
    std::swap(picture_, next);
    pixels_ = picture_.buffer();
    Invalidate(nullptr, true);
    // A class that does not ask for a redraw keeps what fits; only the new strips take the brush.
    if ((classStyle_ & (CS_HREDRAW | CS_VREDRAW)) == 0) {
        for (int32_t y = 0; y < std::min(height, old.height); ++y) {
            std::copy_n(&old.at(0, y), std::min(width, old.width), &pixels_.at(0, y));
        }
    }
    openContexts_.Retire(std::move(next));
    Show();
}

void PageClientArea::Show() {
    pending_ = false;
    ShowPicture(picture_);
}
