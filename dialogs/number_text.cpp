#include "dialogs/number_text.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

// Both directions are computed exactly with a small unsigned big integer: showing needs the
// exact leading 18 digits of a double, reading the exact binary value of a decimal, a few
// thousand bits at most once the text's length and exponent are bounded. The C library's
// conversions cannot serve: they round ties to even, and their decimal point follows the
// locale, which the GUI toolkit sets from the environment.

namespace {

// Unsigned integer of any size: little-endian 32-bit limbs, no zero limb at the top.
class BigNat {
public:
    static constexpr uint64_t kLimbMax = 0xFFFFFFFF;

    explicit BigNat(uint64_t value = 0) {
        if (value != 0)
            limbs_.push_back(uint32_t(value));
        if ((value >> 32) != 0)
            limbs_.push_back(uint32_t(value >> 32));
    }

    bool IsZero() const { return limbs_.empty(); }

    int BitLength() const {
        if (limbs_.empty())
            return 0;
        return int(limbs_.size() - 1) * 32 + std::bit_width(limbs_.back());
    }

    // The 64 bits from `lowest` upwards, as an integer.
    uint64_t BitsFrom(int lowest) const {
        const size_t first = size_t(lowest) / 32;
        const int offset = lowest % 32;
        const uint64_t low = Limb(first) | (Limb(first + 1) << 32);
        if (offset == 0)
            return low;
        return (low >> offset) | (Limb(first + 2) << (64 - offset));
    }

    bool AnyBitBelow(int count) const {
        const size_t whole = size_t(count) / 32;
        for (size_t i = 0; i < whole && i < limbs_.size(); ++i) {
            if (limbs_[i] != 0)
                return true;
        }
        const uint32_t partialMask = (uint32_t(1) << (count % 32)) - 1;
        return whole < limbs_.size() && (limbs_[whole] & partialMask) != 0;
    }

    void MultiplyAdd(uint32_t factor, uint32_t addend) {
        uint64_t carry = addend;
        for (uint32_t &limb : limbs_) {
            const uint64_t product = uint64_t(limb) * factor + carry;
            limb = uint32_t(product);
            carry = product >> 32;
        }
        if (carry != 0)
            limbs_.push_back(uint32_t(carry));
        Trim();
    }

    void MultiplyByPowerOf5(int exponent) {
        constexpr uint32_t kLargestPower = 1220703125;  // 5^13, the largest that fits a limb
        for (; exponent >= 13; exponent -= 13)
            MultiplyAdd(kLargestPower, 0);
        uint32_t rest = 1;
        for (; exponent > 0; --exponent)
            rest *= 5;
        MultiplyAdd(rest, 0);
    }

    void ShiftLeft(int bits) {
        if (limbs_.empty() || bits == 0)
            return;
        const int limbShift = bits / 32;
        const int bitShift = bits % 32;
        if (bitShift != 0) {
            uint32_t carry = 0;
            for (uint32_t &limb : limbs_) {
                const uint32_t next = limb >> (32 - bitShift);
                limb = (limb << bitShift) | carry;
                carry = next;
            }
            if (carry != 0)
                limbs_.push_back(carry);
        }
        limbs_.insert(limbs_.begin(), size_t(limbShift), 0);
    }

    friend bool operator<(const BigNat &a, const BigNat &b) {
        if (a.limbs_.size() != b.limbs_.size())
            return a.limbs_.size() < b.limbs_.size();
        return std::lexicographical_compare(a.limbs_.rbegin(), a.limbs_.rend(), b.limbs_.rbegin(),
                                            b.limbs_.rend());
    }

    // floor(*this / divisor), which must be below 2^64, and whether a remainder is left. Long
    // division by 32-bit digits with a normalized divisor (Knuth's algorithm D): each
    // estimated quotient digit is at most one too large after the two-digit check.
    uint64_t DivideWithSmallQuotient(BigNat divisor, bool &remainderLeft) const {
        if (*this < divisor) {
            remainderLeft = !IsZero();
            return 0;
        }
        const int normalization = std::countl_zero(divisor.limbs_.back());
        divisor.ShiftLeft(normalization);
        BigNat rest = *this;
        rest.ShiftLeft(normalization);
        std::vector<uint32_t> &u = rest.limbs_;
        const std::vector<uint32_t> &v = divisor.limbs_;
        const size_t n = v.size();
        u.push_back(0);
        uint64_t quotient = 0;
        for (size_t j = u.size() - n; j-- > 0;) {
            const uint64_t top = (uint64_t(u[j + n]) << 32) | u[j + n - 1];
            uint64_t digit = top / v[n - 1];
            uint64_t remainder = top % v[n - 1];
            while (digit > kLimbMax ||
                   (n >= 2 && digit * v[n - 2] > ((remainder << 32) | u[j + n - 2]))) {
                --digit;
                remainder += v[n - 1];
                if (remainder > kLimbMax)
                    break;
            }
            uint64_t carry = 0;
            int64_t borrow = 0;
            for (size_t i = 0; i < n; ++i) {
                const uint64_t product = digit * v[i] + carry;
                carry = product >> 32;
                const int64_t difference = int64_t(u[i + j]) - int64_t(product & kLimbMax) - borrow;
                u[i + j] = uint32_t(difference);
                borrow = difference < 0 ? 1 : 0;
            }
            const int64_t difference = int64_t(u[j + n]) - int64_t(carry) - borrow;
            u[j + n] = uint32_t(difference);
            if (difference < 0) {  // one too large: add the divisor back
                --digit;
                uint64_t sum = 0;
                for (size_t i = 0; i < n; ++i) {
                    sum = uint64_t(u[i + j]) + v[i] + (sum >> 32);
                    u[i + j] = uint32_t(sum);
                }
                u[j + n] += uint32_t(sum >> 32);
            }
            quotient = (quotient << 32) | digit;
        }
        rest.Trim();
        remainderLeft = !rest.IsZero();
        return quotient;
    }

private:
    uint64_t Limb(size_t index) const { return index < limbs_.size() ? limbs_[index] : 0; }

    void Trim() {
        while (!limbs_.empty() && limbs_.back() == 0)
            limbs_.pop_back();
    }

    std::vector<uint32_t> limbs_;
};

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

// floor(significand * 2^binaryExponent * 10^decimalScale), which must be below 2^64.
uint64_t ScaledFloor(uint64_t significand, int binaryExponent, int decimalScale) {
    BigNat numerator(significand);
    BigNat denominator(1);
    if (decimalScale >= 0) {
        numerator.MultiplyByPowerOf5(decimalScale);
    } else {
        denominator.MultiplyByPowerOf5(-decimalScale);
    }
    const int twos = binaryExponent + decimalScale;
    if (twos >= 0)
        numerator.ShiftLeft(twos);
    if (decimalScale >= 0)
        return numerator.BitsFrom(std::max(0, -twos));  // 2^-k: a shift
    if (twos < 0)
        denominator.ShiftLeft(-twos);
    bool remainderLeft = false;
    return numerator.DivideWithSmallQuotient(denominator, remainderLeft);
}

// The first 17 significant digits of a positive finite magnitude, rounded half up on the exact
// 18th, and the decimal exponent of the first: magnitude ~ d1.d2...d17 * 10^exponent.
struct SeventeenDigits {
    std::string digits;
    int exponent = 0;
};

SeventeenDigits RoundToSeventeenDigits(double magnitude) {
    const uint64_t bits = std::bit_cast<uint64_t>(magnitude);
    const int biasedExponent = int(bits >> 52);
    uint64_t significand = bits & ((uint64_t(1) << 52) - 1);
    int binaryExponent = -1074;
    if (biasedExponent != 0) {
        significand |= uint64_t(1) << 52;
        binaryExponent = biasedExponent - 1075;
    }
    // The logarithm may miss the decimal exponent by one next to a power of ten; the size of
    // the exact truncated digits then tells.
    constexpr uint64_t kLeast18Digits = 100000000000000000;
    int exponent = int(std::floor(std::log10(magnitude)));
    uint64_t digits = ScaledFloor(significand, binaryExponent, 17 - exponent);
    if (digits >= 10 * kLeast18Digits) {
        digits /= 10;
        ++exponent;
    } else if (digits < kLeast18Digits) {
        --exponent;
        digits = ScaledFloor(significand, binaryExponent, 17 - exponent);
    }
    std::string text = std::to_string(digits);
    if (RoundHalfUp(text, 17))
        ++exponent;
    return {text, exponent};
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

// Significant digits kept from a text. Every midpoint between neighbouring doubles has at most
// 768 significant digits, so a longer text can be cut here as long as the cut remembers whether
// a nonzero digit was dropped: the cut value and the true value then round alike.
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

// The double units * 2^unitExponent, where units < 2^53 and the exponent is that of a unit in
// the last place (at least -1074); infinity when it lies past the largest double.
double ComposeDouble(uint64_t units, int unitExponent) {
    constexpr uint64_t kHidden = uint64_t(1) << 52;
    if (units == 2 * kHidden) {
        units = kHidden;
        ++unitExponent;
    }
    if (units < kHidden)
        return std::bit_cast<double>(units);  // subnormal, unitExponent -1074
    if (unitExponent > 1023 - 52)
        return std::numeric_limits<double>::infinity();
    const uint64_t biased = uint64_t(unitExponent + 1075);
    return std::bit_cast<double>((biased << 52) | (units - kHidden));
}

// A positive value (significand + f) * 2^exponent, 0 <= f < 1, where `inexact` says f > 0.
// Rounds it to the nearest double, a tie going to the smaller magnitude, as if the exponent
// range were unbounded, so that a value past the largest double comes out as infinity.
double RoundBinary(uint64_t significand, int exponent, bool inexact) {
    const int leadingExponent = exponent + std::bit_width(significand) - 1;
    const int unitExponent = std::max(leadingExponent - 52, -1074);
    const int shift = unitExponent - exponent;
    if (shift <= 0)
        return ComposeDouble(significand << -shift, unitExponent);  // exact
    uint64_t units = 0;
    bool half = false;
    bool belowHalf = inexact;
    if (shift <= 64) {
        units = shift == 64 ? 0 : significand >> shift;
        half = ((significand >> (shift - 1)) & 1) != 0;
        belowHalf = belowHalf || (significand & ((uint64_t(1) << (shift - 1)) - 1)) != 0;
    }
    if (half && belowHalf)
        ++units;
    return ComposeDouble(units, unitExponent);
}

// Past these the value needs no arithmetic: 0.digits * 10^310 >= 10^309 lies beyond the largest
// double, 0.digits * 10^-324 < 10^-324 below half the least subnormal.
constexpr int64_t kInfinitePointExponent = 310;
constexpr int64_t kZeroPointExponent = -324;

double RoundDecimal(const ScannedNumber &number) {
    if (number.digits.empty() || number.pointExponent <= kZeroPointExponent)
        return 0.0;
    if (number.pointExponent >= kInfinitePointExponent) {
        return std::numeric_limits<double>::infinity();
    }
    BigNat digits;
    for (size_t i = 0; i < number.digits.size(); i += 9) {
        uint32_t factor = 1;
        uint32_t chunk = 0;
        for (size_t k = i; k < std::min(i + 9, number.digits.size()); ++k) {
            factor *= 10;
            chunk = chunk * 10 + uint32_t(number.digits[k] - '0');
        }
        digits.MultiplyAdd(factor, chunk);
    }
    // value = digits * 10^decimalExponent
    const int decimalExponent = int(number.pointExponent) - int(number.digits.size());
    bool inexact = number.dropped;
    if (decimalExponent >= 0) {
        digits.MultiplyByPowerOf5(decimalExponent);
        digits.ShiftLeft(decimalExponent);
        const int lowest = std::max(0, digits.BitLength() - 64);
        inexact = inexact || digits.AnyBitBelow(lowest);
        return RoundBinary(digits.BitsFrom(lowest), lowest, inexact);
    }
    // value = digits / 5^r * 2^-r: scale so that the quotient has exactly 63 or 64 bits.
    const int r = -decimalExponent;
    BigNat divisor(1);
    divisor.MultiplyByPowerOf5(r);
    const int scale = 63 - (digits.BitLength() - divisor.BitLength());
    if (scale >= 0) {
        digits.ShiftLeft(scale);
    } else {
        divisor.ShiftLeft(-scale);
    }
    bool remainderLeft = false;
    const uint64_t quotient = digits.DivideWithSmallQuotient(divisor, remainderLeft);
    inexact = inexact || remainderLeft;
    return RoundBinary(quotient, -scale - r, inexact);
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
