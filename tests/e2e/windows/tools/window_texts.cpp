// A test tool for the Windows programs under Wine: prints the text of the top-level window
// with the given caption and of each of its child windows, one line each in UTF-8, as the
// system holds them and an edit field its contents, so that a test reads what a message box
// or a page says rather than its pixels.
// Exit code 1 when no such window exists.
#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/e2e/windows/tools/window_by_caption.h"

namespace {

std::string Utf8(const wchar_t *text, int length) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string utf8(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, utf8.data(), size, nullptr, nullptr);
    return utf8;
}

std::string Utf8TextOf(HWND window) {
    wchar_t text[4096];
    return Utf8(text, GetWindowTextW(window, text, int(std::size(text))));
}

// GetWindowText gives another program's controls only the text the system keeps, never an
// edit field's: WM_GETTEXT asks the control itself.
BOOL CALLBACK PrintChild(HWND child, LPARAM) {
    wchar_t text[4096];
    DWORD_PTR length = 0;
    if (SendMessageTimeoutW(child, WM_GETTEXT, std::size(text), LPARAM(text), SMTO_ABORTIFHUNG,
                            10000, &length) == 0)
        length = 0;
    std::printf("%s\n", Utf8(text, int(length)).c_str());
    return TRUE;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_texts CAPTION\n");
        return 2;
    }
    HWND window = FindWindowByCaption(argv[1]);
    if (window == nullptr) {
        return 1;
    }
    std::printf("%s\n", Utf8TextOf(window).c_str());
    EnumChildWindows(window, PrintChild, 0);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
