#include "programs/egg-page/page_surface.h"

#include "platform/web/page_client.h"
#include "platform/wnd.h"

namespace {

// While a long draw goes on, the picture reaches the page this often.
constexpr std::chrono::milliseconds kShowInterval{100};

}  // namespace

PageSurface::PageSurface(CWnd &window)
    : window_(window), context_(ThePageClient().picture.buffer()) {}

void PageSurface::SetCaption(const char *text) {
    CopyLayer();
    window_.SetWindowText(text);
}

ClientSize PageSurface::GetClientSize() {
    RECT client;
    window_.GetClientRect(&client);
    return {client.right, client.bottom};
}

void PageSurface::EraseClientArea() {
    window_.InvalidateRect(nullptr, TRUE);
    window_.UpdateWindow();
}

void PageSurface::OpenDrawingContext() {
    // A fresh context each draw, over the picture as it is now.
    context_ = RasterContext(ThePageClient().picture.buffer());
}

void PageSurface::SetPixels(const PixelRun &run) {
    if (layer_ && std::this_thread::get_id() != owner_) {
        layer_->StorePixels(run);
        return;
    }
    context_.StorePixels(run);
}

void PageSurface::BeginGrid(uint64_t) {
    layer_.emplace(context_);
}

void PageSurface::GridProgress() {
    ShowIfDue();
}

void PageSurface::EndGrid() {
    // The whole picture reaches the page with the caption that follows.
    CopyLayer();
    layer_.reset();
}

void PageSurface::CopyLayer() {
    if (layer_) {
        layer_->CopyOnto(context_.buffer());
    }
}

void PageSurface::ShowIfDue() {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastShown_ < kShowInterval) {
        return;
    }
    CopyLayer();
    ShowPicture();
    lastShown_ = now;
}
