#include "platform/clipboard.h"

#include <cstring>

#include "platform/app.h"
#include "platform/win32/text.h"
#include "platform/wnd.h"

namespace {

// Hands a block of memory to the clipboard in this format; the clipboard owns it from then on.
void Offer(UINT format, const void *data, size_t size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (block == nullptr) {
        return;
    }
    if (void *target = GlobalLock(block)) {
        std::memcpy(target, data, size);
        GlobalUnlock(block);
        if (SetClipboardData(format, block) != nullptr) {
            return;
        }
    }
    GlobalFree(block);
}

// The clipboard takes data only from an owner window: the main window's.
template <typename Fill>
void ReplaceClipboard(Fill &&fill) {
    const CWinApp *app = AfxGetApp();
    HWND owner =
        app != nullptr && app->m_pMainWnd != nullptr ? app->m_pMainWnd->GetSafeHwnd() : nullptr;
    if (owner == nullptr || OpenClipboard(owner) == 0) {
        return;
    }
    EmptyClipboard();
    fill();
    CloseClipboard();
}

}  // namespace

void CopyPictureToClipboard(const RasterImage &picture) {
    // A device-independent bitmap of 32-bit pixels, the bottom row first as readers expect;
    // the pixels' 0xFFRRGGBB is the layout of such a bitmap's rows.
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = picture.width();
    header.biHeight = picture.height();
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    const size_t row = size_t(picture.width()) * sizeof(Pixel);
    header.biSizeImage = DWORD(row * size_t(picture.height()));
    std::vector<unsigned char> data(sizeof header + header.biSizeImage);
    std::memcpy(data.data(), &header, sizeof header);
    for (int y = 0; y < picture.height(); ++y) {
        std::memcpy(data.data() + sizeof header + size_t(picture.height() - 1 - y) * row,
                    &picture.pixels()[size_t(y) * size_t(picture.width())], row);
    }
    ReplaceClipboard([&] { Offer(CF_DIB, data.data(), data.size()); });
}

void CopyTextToClipboard(const std::string &text) {
    const std::wstring wide = WideFromUtf8(text);
    ReplaceClipboard(
        [&] { Offer(CF_UNICODETEXT, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t)); });
}
