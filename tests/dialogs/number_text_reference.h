// Reference results for the number text rules, computed from the C library's correctly rounded
// decimal conversions: the tests and the fuzzer compare the real conversions against them.
// They assume the "C" locale, which the tests never leave.
#pragma once

#include <cstdint>
#include <string>

// What reading the number at the start of a text must give: the C library scans the same
// grammar (once the exponent letters d/D are mapped to e and its own extensions, hexadecimal
// and inf/nan, are disabled) and rounds to nearest with ties to even; exact halfway values are
// then detected at 64-bit precision and moved to the neighbour nearer zero.
double ReferenceParse(const char *text);

// The ten-digit decimal that showing a finite nonzero value must keep, as a text that
// ReferenceParse reads ("d.ddddddddde<exponent>", with its sign): the exact decimal expansion
// rounded half up to 17 digits, then half up to 10.
std::string TenDigitText(double value);

// A positive value that a long double holds exactly, as integer digits and a power of ten:
// value = digits * 10^exponent, the last digit not zero.
struct ExactDecimal {
    std::string digits;
    int exponent = 0;

    std::string Text() const { return digits + "e" + std::to_string(exponent); }
};
ExactDecimal ExpandLongDouble(long double value);

uint64_t BitsOf(double value);
