// Reference results for the number text rules, computed with exact rational arithmetic: the
// tests and the fuzzer compare the real conversions against them. They assume the "C" locale,
// which the tests never leave.
#pragma once

#include <cstdint>
#include <string>

// What reading the number at the start of a text must give. The C library's scanner finds
// where the number ends (once the exponent letters d/D are mapped to e and its own extensions,
// hexadecimal and inf/nan, are disabled); the decimal it covers is then taken as an exact
// rational and rounded to the nearest double, an exact halfway value to the neighbour nearer
// zero, past the largest double to infinity.
double ReferenceParse(const char *text);

// The ten-digit decimal that showing a finite nonzero value must keep, as a text that
// ReferenceParse reads ("d.ddddddddde<exponent>", with its sign): the exact value rounded half
// up to 17 significant digits, and that rounded half up to 10.
std::string TenDigitText(double value);

// A positive decimal as integer digits and a power of ten: value = digits * 10^exponent, the
// last digit not zero.
struct ExactDecimal {
    std::string digits;
    int exponent = 0;

    std::string Text() const { return digits + "e" + std::to_string(exponent); }
};

// The exact midpoint of two neighbouring nonnegative doubles, `high` infinity standing for
// 2^1024, the next power of two past the largest double.
ExactDecimal Midpoint(double low, double high);

uint64_t BitsOf(double value);
