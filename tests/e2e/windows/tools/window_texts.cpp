// A test tool for the Windows programs under Wine: prints the text of the top-level window
// with the given caption and of each of its child windows, one line each in UTF-8, as the
// system holds them, so that a test reads what a message box says rather than its pixels.
// Exit code 1 when no such window exists.
#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/e2e/windows/tools/window_by_caption.h"

namespace {

std::string Utf8TextOf(HWND window) {
    wchar_t text[4096];
    const int length = GetWindowTextW(window, text, int(std::size(text)));
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string utf8(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, utf8.data(), size, nullptr, nullptr);
    return utf8;
}

BOOL CALLBACK PrintChild(HWND child, LPARAM) {
    std::printf("%s\n", Utf8TextOf(child).c_str());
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
