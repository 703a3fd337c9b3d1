// Text from outside the program (a value, a path, a system's reason) shown as one line on a
// terminal, whatever bytes it holds.
#pragma once

#include <string>
#include <string_view>

// The text with everything that could break the line or drive a terminal written as an escape:
// C0 controls and DEL as \n, \r, \t or \x1b, the C1 controls and the line and paragraph
// separators (U+0085, U+009B, U+2028, U+2029) as \u0085, and each byte that is not part of
// well-formed UTF-8 as \xff. Everything else, backslashes included, stays as it is.
std::string OneLine(std::string_view text);
