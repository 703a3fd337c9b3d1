#include "text/number_text.h"

#include "text/real_chars.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string_view>

// Both directions rest on the standard library's exact conversions. Showing takes the exact
// leading digits of the double from std::to_chars and rounds that digit string half up.
// Reading rebuilds the number as digits and an exponent and lets std::from_chars round it to
// nearest; that sends an exact halfway value to the even neighbour, so such values are found
// with strtold, which holds them exactly, and sent to the neighbour nearer zero. Neither
// to_chars nor from_chars looks at the locale, and the text strtold gets has no decimal point
// for a locale to reinterpret.

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Exactly TAB, LF, VT, FF, CR and space; no locale, nothing above 0x7F.
bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Keeps the first `count` digits of a digit string, rounded half up on the next one. Returns
// true when the rounding carried out of the first digit; the digits are then "100...0".
bool RoundHalfUp(std::string &digits, size_t count) {
    const bool up = digits.size() > count && digits[count] >= '5';
    digits.resize(count, '0');
    if (!up)
        return false;
    for (size_t i = count; i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return false;
        }
        digits[i] = '0';
    }
    digits[0] = '1';
    return true;
}

// ---- Showing a double ----

// The first 17 significant digits of a positive finite magnitude, rounded half up on the exact
// 18th, and the decimal exponent of the first: magnitude ~ d1.d2...d17 * 10^exponent.
struct SeventeenDigits {
    std::string digits;
    int exponent = 0;
};

// How many digits after the first the exact decimal expansion of a positive finite magnitude
// takes at most: from its leading digit down to its lowest set bit, 2^-k taking k decimals.
int ExactPrecision(double magnitude) {
    int binaryExponent = 0;
    std::frexp(magnitude, &binaryExponent);
    int unitExponent = std::max(binaryExponent - 53, -1074);
    unitExponent += std::countr_zero(uint64_t(std::ldexp(magnitude, -unitExponent)));
    const int leadingExponentBound = int(std::floor(std::log10(magnitude))) + 1;
    return std::max(0, leadingExponentBound + std::max(0, -unitExponent));
}

// A positive finite magnitude as to_chars writes it with `precision` digits after the first,
// rounded to nearest: its digits and the decimal exponent of the first.
SeventeenDigits ScientificDigits(double magnitude, int precision) {
    const std::string text = ScientificChars(magnitude, precision);  // "d.ddd...e-ddd"
    const size_t e = text.find('e');
    SeventeenDigits s{std::string(text.substr(0, 1)), 0};
    if (e > 2)
        s.digits += text.substr(2, e - 2);
    const size_t exponentStart = text[e + 1] == '+' ? e + 2 : e + 1;
    s.exponent = std::atoi(text.c_str() + exponentStart);
    return s;
}

SeventeenDigits RoundToSeventeenDigits(double magnitude) {
    // The rounding needs the first 18 digits exactly. Rounded to 26 digits they are exact
    // unless digits 19 to 26 came out all 0, where a carry may have reached them from below;
    // only then is the whole expansion written, which may run to hundreds of digits.
    constexpr int kProbePrecision = 25;
    const int exactPrecision = ExactPrecision(magnitude);
    SeventeenDigits s = ScientificDigits(magnitude, std::min(exactPrecision, kProbePrecision));
    if (exactPrecision > kProbePrecision && s.digits.find_first_not_of('0', 18) == s.digits.npos)
        s = ScientificDigits(magnitude, exactPrecision);
    if (RoundHalfUp(s.digits, 17))
        ++s.exponent;
    return s;
}

constexpr int kSignificantDigits = 10;
constexpr int kLargestFixedExponent = 9;

// From 0.1 up to below 10^10, ten digits with 9 - exponent decimals.
std::string WriteFixed(std::string digits, int exponent) {
    const size_t decimals = size_t(kLargestFixedExponent - exponent);
    if (RoundHalfUp(digits, kSignificantDigits))
        digits.push_back('0');  // one more integer digit
    const size_t integerDigits = digits.size() - decimals;
    std::string text = integerDigits == 0 ? "0" : digits.substr(0, integerDigits);
    if (decimals > 0) {
        text += '.';
        text += digits.substr(integerDigits);
        while (text.back() == '0')
            text.pop_back();
    }
    return text;
}

std::string WriteExponential(std::string digits, int exponent) {
    if (RoundHalfUp(digits, kSignificantDigits))
        ++exponent;
    std::string text = digits.substr(0, 1) + '.' + digits.substr(1);
    while (text.back() == '0')
        text.pop_back();
    const std::string magnitude = std::to_string(std::abs(exponent));
    text += exponent < 0 ? "e-" : "e+";
    text.append(3 - std::min<size_t>(3, magnitude.size()), '0').append(magnitude);
    return text;
}

// ---- Reading a double ----

// Every midpoint between neighbouring doubles, an odd multiple of 2^-1075 below 2^1024, has at
// most this many significant digits, and every double fewer.
constexpr size_t kMaxMidpointDigits = 768;

// Significant digits kept from a text. A longer text can be cut here as long as the cut
// remembers whether a nonzero digit was dropped: the cut value and the true value then round
// alike.
constexpr size_t kMaxKeptDigits = 800;

// Exponents are accumulated up to this bound and then saturate. It lies far beyond any value a
// double can take, and beyond any number of leading zeros a text in memory can hold.
constexpr uint64_t kExponentBound = 1000000000000000000;

// The number at the start of a text: value = 0.digits * 10^pointExponent.
struct ScannedNumber {
    bool negative = false;
    std::string digits;    // significant digits: no leading or trailing zero; empty for zero
    bool dropped = false;  // a nonzero digit followed the kept ones
    int64_t pointExponent = 0;
    size_t length = 0;  // characters of the text it takes, leading whitespace included
};

std::optional<ScannedNumber> ScanNumber(const char *text) {
    const char *p = text;
    ScannedNumber number;
    while (IsSpace(*p))
        ++p;
    if (*p == '+' || *p == '-')
        number.negative = *p++ == '-';

    bool anyDigit = false;
    auto takeDigit = [&](char c, bool beforePoint) {
        anyDigit = true;
        if (number.digits.empty() && c == '0') {
            if (!beforePoint)
                --number.pointExponent;
            return;
        }
        if (beforePoint)
            ++number.pointExponent;
        if (number.digits.size() < kMaxKeptDigits) {
            number.digits.push_back(c);
        } else if (c != '0') {
            number.dropped = true;
        }
    };
    for (; IsDigit(*p); ++p)
        takeDigit(*p, true);
    if (*p == '.' && (anyDigit || IsDigit(p[1]))) {
        for (++p; IsDigit(*p); ++p)
            takeDigit(*p, false);
    }
    if (!anyDigit)
        return std::nullopt;
    while (!number.digits.empty() && number.digits.back() == '0')
        number.digits.pop_back();

    if (*p == 'e' || *p == 'E' || *p == 'd' || *p == 'D') {
        const char *q = p + 1;
        bool negativeExponent = false;
        if (*q == '+' || *q == '-')
            negativeExponent = *q++ == '-';
        if (IsDigit(*q)) {
            uint64_t exponent = 0;
            for (; IsDigit(*q); ++q) {
                if (exponent <= kExponentBound)
                    exponent = exponent * 10 + uint64_t(*q - '0');
            }
            const int64_t bounded = int64_t(std::min(exponent, kExponentBound));
            number.pointExponent += negativeExponent ? -bounded : bounded;
            p = q;
        }
    }
    number.length = size_t(p - text);
    return number;
}

// Past these the value needs no conversion: 0.digits * 10^310 >= 10^309 lies beyond the
// largest double, 0.digits * 10^-324 < 10^-324 below half the least subnormal.
constexpr int64_t kInfinitePointExponent = 310;
constexpr int64_t kZeroPointExponent = -324;

// Runs the C library's conversions in a rounding mode of their own, and then restores the
// caller's; the mode is changed only where it differs.
class RoundingMode {
public:
    explicit RoundingMode(int mode) : saved_(std::fegetround()), current_(saved_) { Set(mode); }
    ~RoundingMode() { Set(saved_); }
    RoundingMode(const RoundingMode &) = delete;
    RoundingMode &operator=(const RoundingMode &) = delete;

    void Set(int mode) {
        if (mode != current_)
            std::fesetround(mode);
        current_ = mode;
    }

private:
    int saved_;
    int current_;
};

// The positive value of a decimal text that was read to nearest as `nearest`, with a value exactly
// halfway between two doubles moved to the one nearer zero. strtold rounds the text down and
// up; when both agree the long double holds the value exactly, as it holds every midpoint
// (at most 54 significant bits, and a range far wider than the double's).
double NearerZeroOnTies(const char *text, double nearest) {
    long double down = 0;
    long double up = 0;
    {
        RoundingMode mode(FE_DOWNWARD);
        down = std::strtold(text, nullptr);
        mode.Set(FE_UPWARD);
        up = std::strtold(text, nullptr);
    }
    if (down != up)
        return nearest;
    const long double exact = down;
    const double below = (long double)nearest > exact ? std::nextafter(nearest, 0.0) : nearest;
    const long double above =
        below == std::numeric_limits<double>::max()
            ? std::ldexp(1.0L, 1024)
            : (long double)std::nextafter(below, std::numeric_limits<double>::infinity());
    return exact == ((long double)below + above) / 2 ? below : nearest;
}

double RoundDecimal(const ScannedNumber &number) {
    if (number.digits.empty() || number.pointExponent <= kZeroPointExponent)
        return 0.0;
    if (number.pointExponent >= kInfinitePointExponent)
        return std::numeric_limits<double>::infinity();
    // value = digits * 10^(pointExponent - digit count). A dropped tail is stood in for by a 1
    // just after the kept digits: no double and no midpoint lies between the two.
    std::string text = number.digits;
    if (number.dropped) {
        text.resize(kMaxKeptDigits, '0');
        text.push_back('1');
    }
    const int64_t decimalExponent = number.pointExponent - int64_t(text.size());
    text += 'e';
    text += std::to_string(decimalExponent);

    // from_chars leaves a value out of its range unread, and strtod gives it its infinity or
    // zero; the range error it reports is no error here.
    const int savedErrno = errno;
    double nearest = 0;
    {
        RoundingMode mode(FE_TONEAREST);
        if (!ReadChars(text, nearest))
            nearest = std::strtod(text.c_str(), nullptr);
    }
    // A midpoint is an integer or ends in the digit 5 after the point.
    const bool mayBeMidpoint = !number.dropped && number.digits.size() <= kMaxMidpointDigits &&
                               (decimalExponent >= 0 || number.digits.back() == '5');
    const double value = mayBeMidpoint ? NearerZeroOnTies(text.c_str(), nearest) : nearest;
    errno = savedErrno;
    return value;
}

}  // namespace

std::string FormatNumberText(double value) {
    if (std::isnan(value))
        return "1.#NAN";
    const std::string sign = std::signbit(value) ? "-" : "";
    if (std::isinf(value))
        return sign + "1.#INF";
    if (value == 0.0)
        return WriteFixed("0", -1);  // never "-0."

    const SeventeenDigits s = RoundToSeventeenDigits(std::fabs(value));
    const bool fixed = s.exponent >= -1 && s.exponent <= kLargestFixedExponent;
    return sign +
           (fixed ? WriteFixed(s.digits, s.exponent) : WriteExponential(s.digits, s.exponent));
}

double ParseNumberText(const char *text) {
    const std::optional<ScannedNumber> number = ScanNumber(text);
    if (!number)
        return 0.0;
    const double magnitude = RoundDecimal(*number);
    return number->negative ? -magnitude : magnitude;
}

size_t NumberTextLength(const char *text) {
    const std::optional<ScannedNumber> number = ScanNumber(text);
    return number ? number->length : 0;
}
