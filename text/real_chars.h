// Exact conversions between doubles and decimal text, in the forms of std::to_chars and
// std::from_chars. Standard libraries without their floating-point overloads (WebAssembly's)
// get the same results from their exact printf and strtod, whose locale there is always "C".
#pragma once

#include <string>

// As to_chars with chars_format::scientific and this precision: "d.ddde+XX".
std::string ScientificChars(double value, int precision);
// As to_chars with chars_format::general and this precision.
std::string GeneralChars(double value, int precision);
// As to_chars with no format: the shortest text that reads back as the value, fixed when that
// is no longer than scientific.
std::string ShortestChars(double value);
// As from_chars over the whole text under the current rounding mode: false, with value left
// alone, when the text is not a number or its value is out of the range of doubles.
bool ReadChars(const std::string &text, double &value);
