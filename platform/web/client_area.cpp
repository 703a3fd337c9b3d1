#include "platform/client_area.h"

#include <algorithm>

#include "platform/gdi.h"
#include "platform/web/page_client.h"

ClientArea::ClientArea(const WindowClass &windowClass, int32_t width, int32_t height)
    : classStyle_(windowClass.style),
      background_(windowClass.background),
      picture_(std::max(width, 0), std::max(height, 0)),
      pixels_(picture_.buffer()) {
    Invalidate(nullptr, true);
}

void ClientArea::ContextOpened(OpenContext *context) {
    openContexts_.Opened(context);
}

void ClientArea::ContextClosed(OpenContext *context) {
    openContexts_.Closed(context);
}

void ClientArea::FlushOpenContexts() {
    openContexts_.FlushAll();
    PaintPendingNow();
}

void ClientArea::Changed(int32_t top, int32_t bottom) {
    top = std::max(top, 0);
    bottom = std::min(bottom, pixels_.height);
    if (top >= bottom) {
        return;
    }
    if (pendingTop_ >= pendingBottom_) {
        pendingTop_ = top;
        pendingBottom_ = bottom;
    } else {
        pendingTop_ = std::min(pendingTop_, top);
        pendingBottom_ = std::max(pendingBottom_, bottom);
    }
}

void ClientArea::Invalidate(const RECT *rect, bool erase) {
    RECT area{0, 0, pixels_.width, pixels_.height};
    if (rect != nullptr) {
        area = {std::max(rect->left, 0), std::max(rect->top, 0),
                std::min(rect->right, pixels_.width), std::min(rect->bottom, pixels_.height)};
    }
    Changed(area.top, area.bottom);
    if (!erase || background_ == nullptr || background_->kind != GdiObject::Kind::kBrush) {
        return;
    }
    const Pixel fill = PixelFromColour(background_->colour);
    for (LONG y = area.top; y < area.bottom; ++y) {
        std::fill_n(&pixels_.at(area.left, y), std::max(0, area.right - area.left), fill);
    }
}

void ClientArea::PaintPendingNow() {
    if (pendingTop_ < pendingBottom_) {
        Show();
    }
}

void ClientArea::Present(const PixelRect &rect) {
    if (!rect.empty()) {
        Changed(rect.top, rect.bottom);
    }
    PaintPendingNow();
}

void ClientArea::Resize(int32_t width, int32_t height) {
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
    // The page's canvas was blanked with its new size; the picture goes to it whole.
    Changed(0, height);
    Show();
}

void ClientArea::Show() {
    const int32_t top = pendingTop_;
    const int32_t rows = std::max(0, pendingBottom_ - pendingTop_);
    pendingTop_ = pendingBottom_ = 0;
    ShowPicture(picture_, top, rows);
}
