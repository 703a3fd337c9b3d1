// The client area of a frame window on Windows: it owns the picture the user sees, a 32-bit
// DIB section that drawing contexts write into and paints copy to the screen, it knows the
// drawing contexts open on it, and it holds the keys and the context menu of its commands.
#pragma once

#include <vector>

#include "platform/client_area.h"
#include "platform/window_class.h"

class CWnd;

// The client area's picture: a bitmap of the system's, and its pixels.
struct Win32Picture {
    HBITMAP bitmap = nullptr;
    PixelBuffer pixels;
};
struct DeleteBitmap {
    void operator()(const Win32Picture &picture) const { DeleteObject(picture.bitmap); }
};

class Win32ClientArea : public ClientAreaWithContexts<Win32Picture, DeleteBitmap> {
public:
    explicit Win32ClientArea(const WindowClass &windowClass);
    ~Win32ClientArea();

    // The system window whose client area this is, from its first message on.
    void AttachWindow(HWND window) { window_ = window; }

    const PixelBuffer &pixels() const override { return picture_.pixels; }
    // The picture has the size the client area shows at.
    SIZE ShownSize() const override { return {picture_.pixels.width, picture_.pixels.height}; }

    void Invalidate(const RECT *rect, bool erase) override;
    void PaintPendingNow() override;
    void Present(const PixelRect &rect) override;
    // The wait cursor over the window while busy, which WM_SETCURSOR keeps.
    void ShowBusy(bool busy) override;
    // Answers WM_SETCURSOR; false leaves it to the system's default.
    bool OnSetCursor() const;

    // The window's messages that concern its client area.
    void OnPaint();
    // A new client size; minimised says the window went to the task bar.
    void OnSize(int width, int height, bool minimised);

    // The commands on the picture: keys, and a menu that a right-click opens. Each replaces
    // what was there; null for none.
    void SetCommands(HACCEL keys, HMENU contextMenu);
    HACCEL keys() const { return keys_; }
    HMENU contextMenu() const { return contextMenu_; }
    // Opens the context menu at a point on the screen, when the point is in the client area
    // (or is -1, -1: from the keyboard); returns whether it did.
    bool OpenContextMenu(POINT screen);

private:
    using Picture = Win32Picture;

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
    bool busy_ = false;
    HACCEL keys_ = nullptr;
    HMENU contextMenu_ = nullptr;
};

// The Windows client area of the window, or null: every frame window's is one.
Win32ClientArea *Win32ClientOf(const CWnd &window);
