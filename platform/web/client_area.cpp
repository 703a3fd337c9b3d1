#include "platform/web/client_area.h"

#include <algorithm>

#include "platform/client_picture.h"
#include "platform/gdi.h"
#include "platform/web/page_canvas.h"

PageClientArea::PageClientArea(const WindowClass &windowClass, int32_t width, int32_t height)
    : classStyle_(windowClass.style),
      background_(windowClass.background),
      picture_(std::max(width, 0), std::max(height, 0)),
      pixels_(picture_.buffer()) {
    Invalidate(nullptr, true);
}

void PageClientArea::FlushOpenContexts() {
    ClientAreaWithContexts::FlushOpenContexts();
    PaintPendingNow();
}

void PageClientArea::Changed(const PixelRect &rect, std::optional<Pixel> fill) {
    const PixelRect clipped{std::max(rect.left, 0), std::max(rect.top, 0),
                            std::min(rect.right, pixels_.width),
                            std::min(rect.bottom, pixels_.height)};
    if (clipped.empty()) {
        return;
    }
    // The part the page has not seen stays one colour only while a fill covers all of it.
    const bool covers =
        pending_.empty() || (clipped.left <= pending_.left && clipped.top <= pending_.top &&
                             clipped.right >= pending_.right && clipped.bottom >= pending_.bottom);
    pendingFill_ = covers ? fill : std::nullopt;
    pending_.include(clipped);
}

void PageClientArea::Invalidate(const RECT *rect, bool erase) {
    PixelRect area{0, 0, pixels_.width, pixels_.height};
    if (rect != nullptr) {
        area = {std::max(rect->left, 0), std::max(rect->top, 0),
                std::min(rect->right, pixels_.width), std::min(rect->bottom, pixels_.height)};
    }
    if (!erase || background_ == nullptr || background_->kind != GdiObject::Kind::kBrush) {
        Changed(area, std::nullopt);
        return;
    }
    const Pixel fill = PixelFromColour(background_->colour);
    const int32_t width = std::max(0, area.right - area.left);
    // One row filled and copied into the others: a block copy is the module's fastest way to
    // write memory, and a draw begins by erasing the whole picture.
    if (area.top < area.bottom) {
        std::fill_n(&pixels_.at(area.left, area.top), width, fill);
    }
    for (int32_t y = area.top + 1; y < area.bottom; ++y) {
        std::copy_n(&pixels_.at(area.left, area.top), width, &pixels_.at(area.left, y));
    }
    Changed(area, fill);
}

void PageClientArea::PaintPendingNow() {
    if (!pending_.empty()) {
        Show();
    }
}

void PageClientArea::Present(const PixelRect &rect) {
    Changed(rect, std::nullopt);
    PaintPendingNow();
}

void PageClientArea::Resize(int32_t width, int32_t height) {
    std::optional<ResizedPicture> resized =
        ResizePicture(picture_, pixels_, width, height, classStyle_);
    if (!resized) {
        return;
    }
    if (resized->kept) {
        for (const RECT &strip : resized->uncovered) {
            Invalidate(&strip, true);
        }
    } else {
        Invalidate(nullptr, true);
    }
    openContexts_.Retire(std::move(resized->replaced));
    // The page's canvas was blanked with its new size; the picture goes to it whole, where it
    // has a pixel at all (a part without one is no message the page takes).
    Changed({0, 0, pixels_.width, pixels_.height}, std::nullopt);
    PaintPendingNow();
}

void PageClientArea::Show() {
    const PixelRect part = pending_;
    const std::optional<Pixel> fill = pendingFill_;
    pending_ = {};
    pendingFill_.reset();
    ShowPicture(picture_, part, fill);
}
