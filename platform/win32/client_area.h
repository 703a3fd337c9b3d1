// The client area of a frame window on Windows: it owns the picture the user sees, a 32-bit
// DIB section that drawing contexts write into and paints copy to the screen, it knows the
// drawing contexts open on it, and it holds the keys and the context menu of its commands.
#pragma once

#include <vector>

#include "core/raster.h"
#include "platform/open_context.h"
#include "platform/window_class.h"

class ClientArea {
public:
    explicit ClientArea(const WindowClass &windowClass);
    ClientArea(const ClientArea &) = delete;
    ClientArea &operator=(const ClientArea &) = delete;
    ~ClientArea();

    // The system window whose client area this is, from its first message on.
    void AttachWindow(HWND window) { window_ = window; }

    // The pixels of the picture. A resize makes a new picture; the old pixels stay valid
    // while a drawing context that took them is open, though they are no longer shown.
    const PixelBuffer &pixels() const { return picture_.pixels; }
    // The size the client area shows at, which the picture has.
    SIZE shownSize() const { return {picture_.pixels.width, picture_.pixels.height}; }

    void ContextOpened(OpenContext *context);
    void ContextClosed(OpenContext *context);
    // Puts on the screen what every open drawing context has drawn so far.
    void FlushOpenContexts();

    // Null: the whole client area.
    void Invalidate(const RECT *rect, bool erase);
    // Erases what waits to be erased and paints what waits to be painted, before returning.
    void PaintPendingNow();
    // Puts freshly drawn pixels of the picture on the screen, before returning.
    void Present(const PixelRect &rect);

    // The window's messages that concern its client area.
    void OnPaint();
    // A new client size; minimised says the window went to the task bar.
    void OnSize(int width, int height, bool minimised);

    // The commands on the picture: keys, and a menu that a right-click opens. Each replaces
    // what was there; null for none.
    void SetCommands(HACCEL keys, HMENU contextMenu);
    HACCEL keys() const { return keys_; }
    // Opens the context menu at a point on the screen, when the point is in the client area
    // (or is -1, -1: from the keyboard); returns whether it did.
    bool OpenContextMenu(POINT screen);

private:
    struct Picture {
        HBITMAP bitmap = nullptr;
        PixelBuffer pixels;
    };
    struct DeleteBitmap {
        void operator()(const Picture &picture) const { DeleteObject(picture.bitmap); }
    };

    void MakePicture(int width, int height, bool keep);
    // Fills the part of the region that waits to be erased with the background.
    void Erase(HRGN region);
    void Blit(HDC target, const RECT &rect);

    UINT classStyle_;
    Pixel background_;
    bool fills_;  // whether the class has a background brush to erase with
    HWND window_ = nullptr;
    HDC memory_;  // the picture's bitmap is selected into it
    HGDIOBJ memoryDefault_;
    Picture picture_;
    HRGN toErase_;
    bool minimised_ = false;
    OpenContexts<Picture, DeleteBitmap> openContexts_;
    HACCEL keys_ = nullptr;
    HMENU contextMenu_ = nullptr;
};
