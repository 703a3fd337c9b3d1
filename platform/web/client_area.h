// The client area of the page's frame window, the canvas: it owns the picture the user sees,
// which drawing contexts write into and the page is sent, and it knows the drawing contexts
// open on it.
#pragma once

#include <optional>

#include "platform/client_area.h"
#include "platform/window_class.h"

class PageClientArea : public ClientAreaWithContexts<RasterImage> {
public:
    // The picture has the page's client size from the start.
    PageClientArea(const WindowClass &windowClass, int32_t width, int32_t height);

    const PixelBuffer &pixels() const override { return pixels_; }
    const RasterImage &picture() const { return picture_; }
    // The picture has the size the canvas shows at.
    SIZE ShownSize() const override { return {pixels_.width, pixels_.height}; }

    // Puts on the page what every open drawing context has drawn so far.
    void FlushOpenContexts() override;

    // With erase, the part is filled with the class's brush at once, which is what a paint
    // would show.
    void Invalidate(const RECT *rect, bool erase) override;
    // Sends the page what has changed of the picture since it last did, if anything.
    void PaintPendingNow() override;
    // Sends the page the picture's freshly drawn pixels, before returning.
    void Present(const PixelRect &rect) override;

    // The page's new client size: a new picture, blank when the class asks for a redraw on
    // every change of width or height, the old one's pixels kept where it does not.
    void Resize(int32_t width, int32_t height);

private:
    // Marks a part of the picture as changed: filled with one colour, or drawn on.
    void Changed(const PixelRect &rect, std::optional<Pixel> fill);
    void Show();

    UINT classStyle_;
    const GdiObject *background_;
    RasterImage picture_;
    PixelBuffer pixels_;
    // The part the page has not seen as it is: only it goes to the page, for a draw's updates
    // to cost what they change rather than the whole picture; and its colour while all of it
    // is one fill, which the page then paints itself.
    PixelRect pending_;
    std::optional<Pixel> pendingFill_;
};
