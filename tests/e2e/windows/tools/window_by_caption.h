// What the Windows test tools share: the top-level window a caption names, given in UTF-8 as
// the command line brings it.
#pragma once

#include <windows.h>

#include <string>

inline HWND FindWindowByCaption(const char *utf8Caption) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8Caption, -1, nullptr, 0);
    std::wstring caption(size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8Caption, -1, caption.data(), size);
    return FindWindowW(nullptr, caption.c_str());
}
