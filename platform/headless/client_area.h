// The client area of a headless frame window: the picture that drawing contexts write into, and
// the screen, a second picture that paints and presents copy the picture onto, as a window
// system's screen would show it.
#pragma once

#include <vector>

#include "platform/client_area.h"
#include "platform/window_class.h"

class HeadlessClientArea : public ClientAreaWithContexts<RasterImage> {
public:
    HeadlessClientArea(HWND frame, const WindowClass &windowClass, int32_t width, int32_t height);

    const PixelBuffer &pixels() const override { return pixels_; }
    SIZE ShownSize() const override { return {pixels_.width, pixels_.height}; }
    const RasterImage &screen() const { return screen_; }

    // With erase, the part is filled with the class's brush when it is painted.
    void Invalidate(const RECT *rect, bool erase) override;
    void PaintPendingNow() override;
    void Present(const PixelRect &rect) override;

    // A new client size: a new picture, blank when the class asks for a redraw on every change
    // of width or height, the old one's pixels kept where it does not.
    void Resize(int32_t width, int32_t height);

private:
    PixelRect Clipped(const PixelRect &rect) const;
    void Show(const PixelRect &rect);

    HWND frame_;
    UINT classStyle_;
    const GdiObject *background_;
    RasterImage picture_;
    PixelBuffer pixels_;
    RasterImage screen_;
    PixelRect invalid_;
    std::vector<PixelRect> toErase_;
};
