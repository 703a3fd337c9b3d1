// The 8-bit texts of the dialogs' "A" calls are Latin-1, one byte a character, where a window
// system's texts are UTF-8: the two conversions, for the backends that hold UTF-8.
#pragma once

#include <string>
#include <string_view>

std::string Utf8FromLatin1(std::string_view text);
// A character outside Latin-1, or a byte that is not UTF-8, reads as '?'.
std::string Latin1FromUtf8(std::string_view text);
