/*
 * Converts between Latin-1 bytes and wide characters one for one, so the result has the input's
 * length.
 */
#include "platform/win32/text.h"

std::wstring WideFromLatin1(std::string_view text) {
    std::wstring wide;
    wide.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, 0xE9 would otherwise widen to 0xFFE9.
        wide.push_back(wchar_t(static_cast<unsigned char>(c)));
    }
    return wide;
}

std::string Latin1FromWide(std::wstring_view text) {
    std::string narrow;
    narrow.reserve(text.size());
    for (const wchar_t c : text) {
        narrow.push_back(c <= 0xFF ? char(c) : '?');
    }
    return narrow;
}
