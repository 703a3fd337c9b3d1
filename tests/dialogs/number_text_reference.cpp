/*
 * Works out expected results for number parsing and formatting from the C library's conversions
 * and digit strings. Parsing starts from strtod and corrects only exact ties, while both printing
 * helpers start from an exact decimal expansion. The tie check relies on a long double with a
 * 64-bit significand, which holds a midpoint between two neighbouring doubles exactly.
 */
#include "tests/dialogs/number_text_reference.h"

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Reading the same text rounded down and up brackets it: equal results mean the value is exactly
// representable. The caller's rounding mode is put back afterwards.
long double ReadLongDouble(const std::string &text, int roundingMode) {
    const int saved = std::fegetround();
    std::fesetround(roundingMode);
    const long double value = std::strtold(text.c_str(), nullptr);
    std::fesetround(saved);
    return value;
}

// The exact decimal expansion as printf writes it: "d.ddd...e+XX" with `precision` decimals.
std::string PrintExactly(long double value, int precision) {
    std::vector<char> buffer(size_t(precision) + 32);
    std::snprintf(buffer.data(), buffer.size(), "%.*Le", precision, value);
    return buffer.data();
}

// Enough decimals for every digit of any double and of any midpoint between two of them.
constexpr int kAllDigits = 1100;

}  // namespace

uint64_t BitsOf(double value) {
    return std::bit_cast<uint64_t>(value);
}

// Parses like strtod, except that an exact tie goes to the neighbour nearer zero. 9007199254740995
// lies midway between ...994 and ...996; strtod picks ...996 and this returns ...994.
double ReferenceParse(const char *text) {
    std::string mapped(text);
    for (char &c : mapped) {
        if (c == 'd' || c == 'D') {
            c = 'e';
        } else if (std::strchr("xXiInN", c) != nullptr) {
            // Stops strtod at this character, which rules out hexadecimal, infinity and NaN:
            // "0x10" reads as 0.
            c = '#';
        }
    }
    char *end = nullptr;
    const double nearestEven = std::strtod(mapped.c_str(), &end);
    if (end == mapped.c_str())
        return 0.0;
    const double magnitude = std::fabs(nearestEven);
    if (magnitude == 0.0)
        return nearestEven;

    const std::string number(mapped.c_str(), size_t(end - mapped.c_str()));
    const long double low = ReadLongDouble(number, FE_DOWNWARD);
    const long double high = ReadLongDouble(number, FE_UPWARD);
    if (low != high)
        return nearestEven;  // not even a 64-bit value, so no midpoint

    const double below = std::nextafter(magnitude, 0.0);
    // An overflowed result stands for 2^1024, so a tie with the largest double falls back to that
    // double.
    const long double upper = std::isinf(magnitude) ? std::ldexp(1.0L, 1024) : magnitude;
    const long double midpoint = (below + upper) / 2;  // exact at 64 bits
    if (std::fabs(low) != midpoint)
        return nearestEven;
    return std::copysign(below, nearestEven);
}

// Expects a finite value other than zero, because the logarithm below needs one.
std::string TenDigitText(double value) {
    // Decimals enough for every digit of the exact expansion: those of the binary unit in the
    // last place after the point, and the integer digits before it.
    int binaryExponent = 0;
    std::frexp(value, &binaryExponent);
    const int unitExponent = std::max(binaryExponent - 53, -1074);
    const int integerDigits = int(std::log10(std::fabs(value))) + 2;
    const int precision = std::max(0, -unitExponent) + std::max(0, integerDigits);
    const std::string exact = PrintExactly(std::fabs(value), precision);
    const size_t e = exact.find('e');
    std::string digits = exact.substr(0, 1) + exact.substr(2, e - 2);
    int exponent = std::atoi(exact.c_str() + e + 1);
    // Rounds to 17 digits and then to 10, which can differ from rounding once: 1.00000000049999996
    // first becomes 1.0000000005000000 and then 1.000000001.
    for (size_t keep : {size_t(17), size_t(10)}) {
        const bool up = digits[keep] >= '5';
        digits.resize(keep);
        size_t i = keep;
        while (up && i > 0 && digits[i - 1] == '9')
            digits[--i] = '0';
        // All kept digits were nines: 9999999999 becomes 1000000000 with the exponent one higher.
        if (up && i == 0) {
            digits.insert(digits.begin(), '1');
            digits.pop_back();
            ++exponent;
        } else if (up) {
            ++digits[i - 1];
        }
    }
    return std::string(std::signbit(value) ? "-" : "") + digits.substr(0, 1) + "." +
           digits.substr(1) + "e" + std::to_string(exponent);
}

ExactDecimal ExpandLongDouble(long double value) {
    const std::string exact = PrintExactly(value, kAllDigits);
    const size_t e = exact.find('e');
    ExactDecimal result{exact.substr(0, 1) + exact.substr(2, e - 2), 0};
    result.exponent = std::atoi(exact.c_str() + e + 1) - kAllDigits;
    // Dropping a zero raises the exponent, so the value is unchanged: 0.5 ends as digits "5" and
    // exponent -1. One digit always remains, even for zero.
    while (result.digits.size() > 1 && result.digits.back() == '0') {
        result.digits.pop_back();
        ++result.exponent;
    }
    return result;
}
