#include "tests/text/number_text_reference.h"

#include <gmpxx.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

constexpr double kLargest = std::numeric_limits<double>::max();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

mpz_class PowerOf(unsigned long base, unsigned long exponent) {
    mpz_class power;
    mpz_ui_pow_ui(power.get_mpz_t(), base, exponent);
    return power;
}

// An exact rational of a nonnegative double; infinity stands for 2^1024.
mpq_class Exactly(double value) {
    if (std::isinf(value))
        return mpq_class(PowerOf(2, 1024));
    return mpq_class(value);
}

// 10^exponent as a rational, for exponents of either sign.
mpq_class PowerOfTen(long exponent) {
    const mpz_class power = PowerOf(10, (unsigned long)std::labs(exponent));
    return exponent >= 0 ? mpq_class(power) : mpq_class(mpz_class(1), power);
}

// The double nearest a positive rational, a tie going to the smaller one, infinity past the
// midpoint between the largest double and 2^1024.
double RoundNearerZeroOnTies(const mpq_class &value) {
    double low = kLargest;
    if (value < Exactly(kLargest)) {
        low = value.get_d();  // truncated, give or take the library's care at the ends
        while (low > 0 && Exactly(low) > value)
            low = std::nextafter(low, 0.0);
        while (Exactly(std::nextafter(low, kInfinity)) <= value)
            low = std::nextafter(low, kInfinity);
    }
    if (Exactly(low) == value)
        return low;
    const double high = std::nextafter(low, kInfinity);
    return value <= (Exactly(low) + Exactly(high)) / 2 ? low : high;
}

// The value of a text that holds a number in the C library's grammar (digits, an optional
// point, an optional exponent after "e"), with its sign.
double ExactValue(const std::string &number) {
    size_t i = 0;
    const bool negative = number[i] == '-';
    if (number[i] == '+' || number[i] == '-')
        ++i;
    std::string digits;
    long scale = 0;
    bool afterPoint = false;
    for (; i < number.size() && number[i] != 'e'; ++i) {
        if (number[i] == '.') {
            afterPoint = true;
        } else {
            digits += number[i];
            scale -= afterPoint ? 1 : 0;
        }
    }
    const double sign = negative ? -1.0 : 1.0;
    const mpz_class mantissa(digits, 10);
    if (mantissa == 0)
        return sign * 0.0;
    // The exponent may have any number of digits; past these bounds the value is surely an
    // infinity or a zero, and a long is wide enough for everything within them.
    mpz_class exponent = 0;
    if (i < number.size())
        exponent = mpz_class(number.substr(number[i + 1] == '+' ? i + 2 : i + 1), 10);
    const mpz_class leading = exponent + scale + long(mpz_sizeinbase(mantissa.get_mpz_t(), 10));
    if (leading > 400)
        return sign * kInfinity;
    if (leading < -400)
        return sign * 0.0;
    const mpq_class value = mpq_class(mantissa) * PowerOfTen(exponent.get_si() + scale);
    return sign * RoundNearerZeroOnTies(value);
}

// floor(value + 1/2) for a nonnegative rational.
mpz_class RoundHalfUp(const mpq_class &value) {
    const mpq_class shifted = value + mpq_class(1, 2);
    mpz_class result;
    mpz_fdiv_q(result.get_mpz_t(), shifted.get_num_mpz_t(), shifted.get_den_mpz_t());
    return result;
}

}  // namespace

uint64_t BitsOf(double value) {
    return std::bit_cast<uint64_t>(value);
}

double ReferenceParse(const char *text) {
    std::string mapped(text);
    for (char &c : mapped) {
        if (c == 'd' || c == 'D' || c == 'E') {
            c = 'e';
        } else if (std::strchr("xXiInN", c) != nullptr) {
            c = '#';
        }
    }
    char *end = nullptr;
    std::strtod(mapped.c_str(), &end);
    size_t start = 0;
    while (start < mapped.size() && std::strchr(" \t\n\v\f\r", mapped[start]) != nullptr)
        ++start;
    if (end == mapped.c_str())
        return 0.0;
    return ExactValue(mapped.substr(start, size_t(end - mapped.c_str()) - start));
}

std::string TenDigitText(double value) {
    const mpq_class magnitude = Exactly(std::fabs(value));
    long exponent = long(std::floor(std::log10(std::fabs(value))));
    while (PowerOfTen(exponent) > magnitude)
        --exponent;
    while (PowerOfTen(exponent + 1) <= magnitude)
        ++exponent;
    // Seventeen digits, then ten of those; each rounding may carry into a new decade.
    mpz_class digits = RoundHalfUp(magnitude * PowerOfTen(16 - exponent));
    if (digits == PowerOf(10, 17)) {
        digits = PowerOf(10, 16);
        ++exponent;
    }
    digits = RoundHalfUp(mpq_class(digits, PowerOf(10, 7)));
    if (digits == PowerOf(10, 10)) {
        digits = PowerOf(10, 9);
        ++exponent;
    }
    const std::string d = digits.get_str();
    return std::string(std::signbit(value) ? "-" : "") + d.substr(0, 1) + "." + d.substr(1) + "e" +
           std::to_string(exponent);
}

ExactDecimal Midpoint(double low, double high) {
    const mpq_class midpoint = (Exactly(low) + Exactly(high)) / 2;
    // The denominator is a power of two, 2^k: the value is numerator * 5^k * 10^-k.
    const unsigned long k = mpz_sizeinbase(midpoint.get_den_mpz_t(), 2) - 1;
    ExactDecimal result{mpz_class(midpoint.get_num() * PowerOf(5, k)).get_str(), -int(k)};
    while (result.digits.size() > 1 && result.digits.back() == '0') {
        result.digits.pop_back();
        ++result.exponent;
    }
    return result;
}
