/*
 * Keeps a frame's picture and a copy of it that stands for the screen. Invalidate records what
 * waits, PaintPendingNow fills the erase parts in the picture and copies the waiting rectangle
 * over, and Present copies straight away. Both copies go through Show, which tells the watcher.
 * Resize replaces picture and screen together, so one set of coordinates fits both.
 */
#include "platform/headless/client_area.h"

#include <algorithm>

#include "platform/client_picture.h"
#include "platform/gdi.h"
#include "platform/headless/system.h"

HeadlessClientArea::HeadlessClientArea(HWND frame, const WindowClass &windowClass, int32_t width,
                                       int32_t height)
    : frame_(frame),
      classStyle_(windowClass.style),
      background_(windowClass.background),
      picture_(std::max(width, 0), std::max(height, 0)),
      pixels_(picture_.buffer()),
      screen_(picture_.width(), picture_.height()) {
    Invalidate(nullptr, true);
}

// A rectangle wholly outside comes back with its edges crossed (110 to 120 in a picture 100 wide
// gives left 110, right 100), so callers test empty() before using it.
PixelRect HeadlessClientArea::Clipped(const PixelRect &rect) const {
    return {std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, pixels_.width),
            std::min(rect.bottom, pixels_.height)};
}

void HeadlessClientArea::Invalidate(const RECT *rect, bool erase) {
    const PixelRect part = rect == nullptr
                               ? PixelRect{0, 0, pixels_.width, pixels_.height}
                               : Clipped({rect->left, rect->top, rect->right, rect->bottom});
    if (part.empty()) {
        return;
    }
    // One rectangle gathers all that waits, while the parts to erase stay separate, so that pixels
    // merely lying between them are not filled.
    invalid_.include(part);
    if (erase) {
        toErase_.push_back(part);
    }
}

void HeadlessClientArea::PaintPendingNow() {
    if (invalid_.empty()) {
        return;
    }
    const PixelRect part = invalid_;
    // Without a brush the picture keeps its pixels and is only copied to the screen.
    if (background_ != nullptr && background_->kind == GdiObject::Kind::kBrush) {
        const Pixel fill = PixelFromColour(background_->colour);
        for (const PixelRect &erase : toErase_) {
            for (int32_t y = erase.top; y < erase.bottom; ++y) {
                std::fill_n(&pixels_.at(erase.left, y), erase.right - erase.left, fill);
            }
        }
    }
    // Cleared before Show, because the watcher it calls may invalidate again, and clearing
    // afterwards would lose that.
    invalid_ = {};
    toErase_.clear();
    Show(part);
}

void HeadlessClientArea::Present(const PixelRect &rect) {
    const PixelRect part = Clipped(rect);
    if (!part.empty()) {
        Show(part);
    }
}

void HeadlessClientArea::Show(const PixelRect &part) {
    const PixelBuffer screen = screen_.buffer();
    for (int32_t y = part.top; y < part.bottom; ++y) {
        std::copy_n(&pixels_.at(part.left, y), part.right - part.left, &screen.at(part.left, y));
    }
    headless::NotifyPresented(frame_);
}

void HeadlessClientArea::Resize(int32_t width, int32_t height) {
    std::optional<ResizedPicture> resized =
        ResizePicture(picture_, pixels_, width, height, classStyle_);
    if (!resized) {
        return;
    }
    screen_ = RasterImage(pixels_.width, pixels_.height);
    // What waited was measured against the old size, so it is dropped and the new size is
    // invalidated afresh.
    invalid_ = {};
    toErase_.clear();
    // The screen is new: all of it is painted, and what the picture did not keep erased.
    Invalidate(nullptr, !resized->kept);
    for (const RECT &strip : resized->uncovered) {
        Invalidate(&strip, true);
    }
    openContexts_.Retire(std::move(resized->replaced));
    PaintPendingNow();
}
