// Colours in the 0x00BBGGRR layout that drawing surfaces take.
#pragma once

#include <cstdint>

using COLORREF = uint32_t;

constexpr COLORREF RGB(uint8_t r, uint8_t g, uint8_t b) {
    return COLORREF(r) | COLORREF(g) << 8 | COLORREF(b) << 16;
}

inline constexpr COLORREF COLOUR_BLACK = RGB(0, 0, 0);
inline constexpr COLORREF COLOUR_RED = RGB(255, 0, 0);
inline constexpr COLORREF COLOUR_WHITE = RGB(255, 255, 255);
