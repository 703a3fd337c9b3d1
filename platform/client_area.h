// The client area of a frame window, as the layer's shared code sees it on every backend: it
// owns the picture the user sees, which drawing contexts write into and paints put on the
// screen, and it knows the drawing contexts open on it.
#pragma once

#include "core/raster.h"
#include "platform/open_context.h"
#include "platform/win_types.h"

class ClientArea {
public:
    ClientArea() = default;
    ClientArea(const ClientArea &) = delete;
    ClientArea &operator=(const ClientArea &) = delete;

    // The pixels of the picture. A resize makes a new picture; the old pixels stay valid
    // while a drawing context that took them is open, though they are no longer shown.
    virtual const PixelBuffer &pixels() const = 0;
    // The size the client area shows at; the picture has it, unless it is empty (a picture
    // has no pixels when either side is 0).
    virtual SIZE ShownSize() const = 0;

    virtual void ContextOpened(OpenContext *context) = 0;
    virtual void ContextClosed(OpenContext *context) = 0;
    // Puts on the screen what every open drawing context has drawn so far.
    virtual void FlushOpenContexts() = 0;

    // Adds the rectangle, in client coordinates (null: the whole client area), to the part
    // that waits to be painted; with erase, that painting first fills it with the class's
    // background brush.
    virtual void Invalidate(const RECT *rect, bool erase) = 0;
    // Erases what waits to be erased and paints what waits to be painted, before returning.
    virtual void PaintPendingNow() = 0;
    // Puts freshly drawn pixels of the picture on the screen, before returning.
    virtual void Present(const PixelRect &rect) = 0;

    // Shows the window busy, with the system's wait cursor, or no longer: from the opening of
    // the first drawing context to the closing of the last, while the draw keeps the window
    // from its input. A backend whose page shows the draw its own way shows nothing here.
    virtual void ShowBusy(bool /*busy*/) {}

protected:
    // Owned by the backend's frame, never deleted through this interface.
    ~ClientArea() = default;
};

// A client area that keeps its open drawing contexts, and the pictures a resize replaced while
// they draw, in the one way every backend does.
template <typename Picture, typename Release = KeepNothingElse>
class ClientAreaWithContexts : public ClientArea {
public:
    void ContextOpened(OpenContext *context) override {
        if (openContexts_.empty())
            ShowBusy(true);
        openContexts_.Opened(context);
    }
    void ContextClosed(OpenContext *context) override {
        openContexts_.Closed(context);
        if (openContexts_.empty())
            ShowBusy(false);
    }
    void FlushOpenContexts() override { openContexts_.FlushAll(); }

protected:
    ~ClientAreaWithContexts() = default;

    OpenContexts<Picture, Release> openContexts_;
};
