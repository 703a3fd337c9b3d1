#include "platform/win32/client_area.h"

#include "platform/wnd.h"

#include <algorithm>

#include "platform/exceptions.h"

namespace {

// The colour of a solid brush as a picture's pixel.
Pixel PixelOfBrush(HBRUSH brush) {
    LOGBRUSH description{};
    // Without a brush the pixel is black, and fills_ then keeps Erase from using it.
    if (brush == nullptr || GetObjectW(brush, sizeof description, &description) == 0) {
        return kPixelBlack;
    }
    const auto colour = static_cast<uint32_t>(description.lbColor);
    return PixelFromColour(colour & 0xFFFFFF);
}

// Clips the rectangle to the picture first: with a width of 8, a rectangle from -5 to 10 fills
// columns 0 to 7. One wholly outside leaves left >= right, or no rows, and writes nothing.
void FillPixels(const PixelBuffer &pixels, const RECT &rect, Pixel value) {
    const LONG left = std::max<LONG>(rect.left, 0);
    const LONG right = std::min<LONG>(rect.right, pixels.width);
    for (LONG y = std::max<LONG>(rect.top, 0); y < std::min<LONG>(rect.bottom, pixels.height);
         ++y) {
        if (left < right) {
            std::fill(&pixels.at(left, y), &pixels.at(left, y) + (right - left), value);
        }
    }
}

// The rectangles of a region, for painting them one by one.
std::vector<RECT> RectsOf(HRGN region) {
    // The first call, without a buffer, asks for the size in bytes; the second fills a buffer of
    // that size. An empty region has a header with nCount 0 and so gives no rectangles.
    const DWORD size = GetRegionData(region, 0, nullptr);
    if (size == 0) {
        return {};
    }
    std::vector<char> data(size);
    auto *header = reinterpret_cast<RGNDATA *>(data.data());
    if (GetRegionData(region, size, header) == 0) {
        return {};
    }
    const auto *rects = reinterpret_cast<const RECT *>(header->Buffer);
    return std::vector<RECT>(rects, rects + header->rdh.nCount);
}

}  // namespace

Win32ClientArea::Win32ClientArea(const WindowClass &windowClass)
    : classStyle_(windowClass.style),
      background_(PixelOfBrush(windowClass.background)),
      fills_(windowClass.background != nullptr),
      memory_(CreateCompatibleDC(nullptr)),
      toErase_(CreateRectRgn(0, 0, 0, 0)) {
    if (memory_ == nullptr || toErase_ == nullptr) {
        AfxThrowResourceException();
    }
    memoryDefault_ = GetCurrentObject(memory_, OBJ_BITMAP);
}

Win32ClientArea::~Win32ClientArea() {
    SelectObject(memory_, memoryDefault_);
    DeleteDC(memory_);
    if (picture_.bitmap != nullptr) {
        DeleteObject(picture_.bitmap);
    }
    DeleteObject(toErase_);
    if (keys_ != nullptr) {
        DestroyAcceleratorTable(keys_);
    }
    if (contextMenu_ != nullptr) {
        DestroyMenu(contextMenu_);
    }
}

void Win32ClientArea::MakePicture(int width, int height, bool keep) {
    Picture fresh;
    if (width > 0 && height > 0) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // top row first, as the picture is laid out
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void *bits = nullptr;
        fresh.bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (fresh.bitmap == nullptr) {
            AfxThrowResourceException();
        }
        // A 32-bit DIB row is whole pixels; its unused top byte takes the picture's 0xFF.
        fresh.pixels = {static_cast<Pixel *>(bits), width, height, width};
        FillPixels(fresh.pixels, {0, 0, width, height}, fills_ ? background_ : kPixelBlack);
        if (keep && picture_.bitmap != nullptr) {
            for (int32_t y = 0; y < std::min(height, picture_.pixels.height); ++y) {
                std::copy_n(&picture_.pixels.at(0, y), std::min(width, picture_.pixels.width),
                            &fresh.pixels.at(0, y));
            }
        }
    }
    SelectObject(memory_, fresh.bitmap != nullptr ? fresh.bitmap : memoryDefault_);
    if (picture_.bitmap != nullptr) {
        openContexts_.Retire(picture_);
    }
    picture_ = fresh;
    SetRectRgn(toErase_, 0, 0, 0, 0);
}

void Win32ClientArea::Erase(HRGN region) {
    HRGN due = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(due, toErase_, region, RGN_AND);
    CombineRgn(toErase_, toErase_, region, RGN_DIFF);
    if (fills_) {
        for (const RECT &rect : RectsOf(due)) {
            FillPixels(picture_.pixels, rect, background_);
        }
    }
    DeleteObject(due);
}

void Win32ClientArea::Blit(HDC target, const RECT &rect) {
    BitBlt(target, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, memory_,
           rect.left, rect.top, SRCCOPY);
}

void Win32ClientArea::Invalidate(const RECT *rect, bool erase) {
    RECT clipped{0, 0, picture_.pixels.width, picture_.pixels.height};
    if (rect != nullptr && !IntersectRect(&clipped, &clipped, rect)) {
        return;
    }
    if (IsRectEmpty(&clipped)) {
        return;
    }
    if (erase) {
        HRGN part = CreateRectRgnIndirect(&clipped);
        CombineRgn(toErase_, toErase_, part, RGN_OR);
        DeleteObject(part);
    }
    // The system keeps the part to paint; the erase is the picture's, not the screen's.
    InvalidateRect(window_, &clipped, FALSE);
}

void Win32ClientArea::PaintPendingNow() {
    // The picture is brought up to date even while the window cannot be painted, so that
    // what is drawn next is not erased later.
    Erase(toErase_);
    if (window_ != nullptr && IsWindowVisible(window_)) {
        UpdateWindow(window_);
    } else if (window_ != nullptr) {
        ValidateRect(window_, nullptr);
    }
}

void Win32ClientArea::Present(const PixelRect &rect) {
    if (rect.empty() || window_ == nullptr || !IsWindowVisible(window_)) {
        return;
    }
    // Painted through the window's own WM_PAINT, before returning, as every other paint is:
    // whatever watches the window's paints sees the picture as it grows.
    const RECT part{rect.left, rect.top, rect.right, rect.bottom};
    RedrawWindow(window_, &part, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void Win32ClientArea::ShowBusy(bool busy) {
    busy_ = busy;
    if (busy) {
        SetCursor(LoadCursorA(nullptr, IDC_WAIT));
        return;
    }
    // The cursor of whatever lies under the pointer, as a move of the pointer would set it.
    POINT at{};
    if (window_ != nullptr && GetCursorPos(&at) && WindowFromPoint(at) == window_) {
        const LRESULT hit = SendMessageW(window_, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y));
        SendMessageW(window_, WM_SETCURSOR, WPARAM(window_), MAKELPARAM(hit, WM_MOUSEMOVE));
    }
}

bool Win32ClientArea::OnSetCursor() const {
    if (!busy_) {
        return false;
    }
    SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    return true;
}

void Win32ClientArea::OnPaint() {
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(window_, update, FALSE);
    Erase(update);
    DeleteObject(update);
    PAINTSTRUCT paint;
    if (HDC screen = BeginPaint(window_, &paint)) {
        Blit(screen, paint.rcPaint);
        EndPaint(window_, &paint);
    }
}

void Win32ClientArea::OnSize(int width, int height, bool minimised) {
    if (minimised) {
        minimised_ = true;
        return;
    }
    const bool widthChanged = width != picture_.pixels.width;
    const bool heightChanged = height != picture_.pixels.height;
    if (widthChanged || heightChanged) {
        const bool redrawAll = ((classStyle_ & CS_HREDRAW) != 0 && widthChanged) ||
                               ((classStyle_ & CS_VREDRAW) != 0 && heightChanged);
        MakePicture(width, height, !redrawAll);
    }
    // Coming back from the task bar repaints the whole client area with the background.
    if (minimised_) {
        minimised_ = false;
        Invalidate(nullptr, true);
    }
}

void Win32ClientArea::SetCommands(HACCEL keys, HMENU contextMenu) {
    if (keys_ != nullptr) {
        DestroyAcceleratorTable(keys_);
    }
    if (contextMenu_ != nullptr) {
        DestroyMenu(contextMenu_);
    }
    keys_ = keys;
    contextMenu_ = contextMenu;
}

bool Win32ClientArea::OpenContextMenu(POINT screen) {
    if (contextMenu_ == nullptr || window_ == nullptr) {
        return false;
    }
    if (screen.x == -1 && screen.y == -1) {
        screen = {0, 0};
        ClientToScreen(window_, &screen);
    } else {
        POINT client = screen;
        ScreenToClient(window_, &client);
        RECT area;
        GetClientRect(window_, &area);
        if (!PtInRect(&area, client)) {
            return false;
        }
    }
    // The chosen item comes as WM_COMMAND once the menu has closed, as a menu bar's does.
    TrackPopupMenu(GetSubMenu(contextMenu_, 0), TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y,
                   0, window_, nullptr);
    return true;
}

Win32ClientArea *Win32ClientOf(const CWnd &window) {
    return static_cast<Win32ClientArea *>(window.GetClientArea());
}
