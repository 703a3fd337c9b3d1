/*
 * Draws into the client area's picture and decides when the result goes to the screen. Drawing
 * calls change pixels through context_, which gathers a dirty rectangle, and report to Counted;
 * that leads to ShowIfDue and Flush, which presents the rectangle. Pixels from other threads wait
 * in a separate layer until Flush merges them.
 */
#include "platform/client_dc.h"

#include <algorithm>
#include <thread>

#include "platform/client_area.h"
#include "platform/exceptions.h"
#include "platform/gdi.h"
#include "platform/wnd.h"

namespace {

// Called from the initialiser list, so the exception comes before context_ takes any pixels.
ClientArea *ClientAreaOrThrow(CWnd *window) {
    ClientArea *area = window != nullptr ? window->GetClientArea() : nullptr;
    if (area == nullptr) {
        AfxThrowResourceException();
    }
    return area;
}

}  // namespace

CClientDC::CClientDC(CWnd *window, ClockReading now)
    : area_(ClientAreaOrThrow(window)), now_(now), context_(area_->pixels()), lastShown_(now_()) {
    area_->ContextOpened(this);
}

CClientDC::~CClientDC() {
    // Flush comes first, while the context is still registered with the area.
    Flush();
    area_->ContextClosed(this);
}

HGDIOBJ CClientDC::SelectObject(HGDIOBJ object) {
    if (object != GetStockObject(WHITE_PEN)) {
        return nullptr;
    }
    context_.SelectWhitePen();
    const HGDIOBJ previous = pen_;
    pen_ = object;
    return previous;
}

BOOL CClientDC::LineTo(int32_t x, int32_t y) {
    context_.LineTo(x, y);
    Counted();
    return TRUE;
}

COLORREF CClientDC::SetPixel(int32_t x, int32_t y, COLORREF colour) {
    context_.SetPixel(x, y, colour);
    Counted();
    return colour;
}

void CClientDC::SetPixels(const PixelRun &run) {
    // Runs of this thread go straight onto the picture, as in order: grid pixels come out the
    // same whichever of them lands first.
    if (fromAnyThread_ && std::this_thread::get_id() != owner_) {
        fromAnyThread_->StorePixels(run);
        return;
    }
    context_.SetPixels(run);
    // Capped at 2048, so even a huge count fits in unsigned; a run of 5000 counts as 2048 and
    // triggers the clock check at once.
    Counted(unsigned(std::min<size_t>(run.count, kOperationsPerClockCheck)));
}

void CClientDC::BeginPixelsFromAnyThread() {
    if (!fromAnyThread_) {
        fromAnyThread_.emplace(context_);
    }
}

void CClientDC::EndPixelsFromAnyThread() {
    if (fromAnyThread_) {
        // The layer is destroyed next, so its pixels must be merged now, and other threads must
        // have finished calling SetPixels.
        Flush();
        fromAnyThread_.reset();
    }
}

void CClientDC::Counted(unsigned operations) {
    operations_ += operations;
    if (operations_ < kOperationsPerClockCheck) {
        return;
    }
    // The excess is dropped: two runs of 1500 reach 3000, cause one check and restart from 0.
    operations_ = 0;
    ShowIfDue();
}

void CClientDC::ShowIfDue() {
    if (now_() - lastShown_ >= kShowInterval) {
        Flush();
    }
}

void CClientDC::Flush() {
    PixelRect dirty = context_.TakeDirtyRect();
    if (fromAnyThread_) {
        dirty.include(fromAnyThread_->CopyOnto(context_.buffer()));
    }
    // Restarts the interval even when there is nothing to show.
    lastShown_ = now_();
    if (dirty.empty()) {
        return;
    }
    area_->Present(dirty);
}
