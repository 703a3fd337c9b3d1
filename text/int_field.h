// How a dialog's integer field shows and reads its value: signed decimal text. Free of any
// window-system type, so that a headless program can read integers by the same rules.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The text an integer field shows for a value: signed decimal, "-" in front of a negative one.
std::string FormatIntegerField(int32_t value);

// The value of a zero-terminated text that is, apart from whitespace (TAB, LF, VT, FF, CR,
// space) before and after, an optional sign and one or more decimal digits whose value fits in
// 32-bit signed; nothing for any other text, out-of-range values included.
std::optional<int32_t> ReadIntegerField(const char *text);

// The value an integer field reads from its text: ReadIntegerField's, or 0 when there is none,
// with nothing reported, so such a field cannot be told from one that holds 0.
int32_t ParseIntegerField(const char *text);
