#include "platform/client_dc.h"

#include <algorithm>

#include "platform/exceptions.h"
#include "platform/frame_widget.h"
#include "platform/gdi.h"
#include "platform/wnd.h"

namespace {

// The contexts that are open now, newest first; one thread draws.
CClientDC *openContexts = nullptr;

ClientArea *ClientAreaOrThrow(CWnd *window) {
    ClientArea *area = window != nullptr ? ClientAreaOf(window->GetQWidget()) : nullptr;
    if (area == nullptr) {
        AfxThrowResourceException();
    }
    return area;
}

}  // namespace

CClientDC::CClientDC(CWnd *window)
    : area_(ClientAreaOrThrow(window)),
      context_(area_->pixels()),
      lastShown_(Clock::now()),
      nextOpen_(openContexts) {
    area_->ContextOpened();
    openContexts = this;
}

CClientDC::~CClientDC() {
    Flush();
    for (CClientDC **link = &openContexts; *link != nullptr; link = &(*link)->nextOpen_) {
        if (*link == this) {
            *link = nextOpen_;
            break;
        }
    }
    area_->ContextClosed();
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
    context_.SetPixels(run);
    Counted(unsigned(std::min<size_t>(run.count, kOperationsPerClockCheck)));
}

void CClientDC::Counted(unsigned operations) {
    operations_ += operations;
    if (operations_ < kOperationsPerClockCheck) {
        return;
    }
    operations_ = 0;
    if (Clock::now() - lastShown_ >= kShowInterval) {
        Flush();
    }
}

void CClientDC::Flush() {
    const PixelRect dirty = context_.TakeDirtyRect();
    lastShown_ = Clock::now();
    if (dirty.empty()) {
        return;
    }
    area_->Present(
        QRect(dirty.left, dirty.top, dirty.right - dirty.left, dirty.bottom - dirty.top));
}

void GdiFlush() {
    for (CClientDC *context = openContexts; context != nullptr; context = context->nextOpen_) {
        context->Flush();
    }
}
