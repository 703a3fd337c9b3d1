/*
 * Walks the calling thread's top-level windows for the dialog a user could answer now, and reads a
 * window's text out as UTF-8.
 */
#include "tests/platform/win32/modal_windows.h"

#include <string_view>

namespace {

bool IsDialogWindow(HWND window) {
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    return std::wstring_view(name) == L"#32770";
}

}  // namespace

HWND TopModalWindow() {
    HWND top = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM found) -> BOOL {
            if (IsDialogWindow(window) && IsWindowVisible(window) && IsWindowEnabled(window)) {
                *reinterpret_cast<HWND *>(found) = window;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&top));
    return top;
}

std::string WindowText(HWND window) {
    // One place more than the text's length holds the terminating null; the resize to the copied
    // length drops it again.
    std::wstring text(size_t(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(size_t(GetWindowTextW(window, text.data(), int(text.size()))));
    return Utf8FromWide(text);
}
