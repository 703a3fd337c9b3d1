/*
 * Writes doubles as text and reads them back, with one of two bodies chosen at compile time: the
 * standard library's to_chars and from_chars, or snprintf and strtod where those are lacking or
 * EGG_REAL_CHARS_BY_PRINTF is defined. The second body has no shortest conversion to call, so it
 * finds the digits by trial and lays them out itself. In both, reading succeeds only when the
 * whole text is one number, and a failed read leaves the caller's value untouched.
 */
#include "text/real_chars.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#if defined(__cpp_lib_to_chars) && !defined(EGG_REAL_CHARS_BY_PRINTF)

std::string ScientificChars(double value, int precision) {
    char buffer[800];  // "-d.", at most 767 further digits (near 2^-1022), "e-308"
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value,
                                       std::chars_format::scientific, precision);
    return std::string(buffer, written.ptr);
}

std::string GeneralChars(double value, int precision) {
    char buffer[800];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
    return std::string(buffer, written.ptr);
}

std::string ShortestChars(double value) {
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, written.ptr);
}

bool ReadChars(const std::string &text, double &value) {
    double read = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), read);
    // from_chars stops at the first character it cannot use, so "1.5x" reads without an error;
    // only the end pointer shows the leftover.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return false;
    }
    value = read;
    return true;
}

#else

#include <algorithm>
#include <cerrno>

namespace {

std::string Printed(const char *format, int precision, double value) {
    char buffer[800];
    const int size = std::snprintf(buffer, sizeof buffer, format, precision, value);
    // snprintf returns the length it wanted, or a negative number on failure; the clamp turns
    // these into at most 799 characters or an empty string.
    return std::string(buffer, size_t(std::max(0, std::min(size, int(sizeof buffer) - 1))));
}

}  // namespace

std::string ScientificChars(double value, int precision) {
    return Printed("%.*e", precision, value);
}

std::string GeneralChars(double value, int precision) {
    return Printed("%.*g", precision, value);
}

std::string ShortestChars(double value) {
    if (!std::isfinite(value)) {
        return std::isnan(value) ? (std::signbit(value) ? "-nan" : "nan")
                                 : (value < 0 ? "-inf" : "inf");
    }
    // The fewest significant digits that read back, as "d.ddde+XX".
    std::string scientific;
    // Precision 16 means 17 significant digits, which identify every finite double, so the loop
    // ends on a match; 0.1 already matches at precision 0 as "1e-01".
    for (int precision = 0; precision <= 16; ++precision) {
        scientific = ScientificChars(value, precision);
        if (std::strtod(scientific.c_str(), nullptr) == value) {
            break;
        }
    }
    const bool negative = scientific[0] == '-';
    const size_t e = scientific.find('e');
    std::string digits;
    for (size_t i = negative ? 1 : 0; i < e; ++i) {
        if (scientific[i] != '.') {
            digits += scientific[i];
        }
    }
    const int exponent = std::atoi(scientific.c_str() + e + 1);
    const std::string sign = negative ? "-" : "";
    // to_chars writes the exponent with at least two digits, as printf does.
    std::string shortScientific = sign + digits.substr(0, 1);
    if (digits.size() > 1) {
        shortScientific += "." + digits.substr(1);
    }
    shortScientific += scientific.substr(e);
    std::string fixed = sign;
    const int count = int(digits.size());
    if (exponent >= count - 1) {
        // A whole number shows in fixed notation as its exact digits, as printf's %.0f.
        fixed = Printed("%.*f", 0, value);
    } else if (exponent >= 0) {
        fixed += digits.substr(0, size_t(exponent + 1)) + "." + digits.substr(size_t(exponent + 1));
    } else {
        fixed += "0." + std::string(size_t(-exponent - 1), '0') + digits;
    }
    // A tie goes to fixed notation: "0.001" beats "1e-03", while 100000 becomes "1e+05".
    return fixed.size() <= shortScientific.size() ? fixed : shortScientific;
}

bool ReadChars(const std::string &text, double &value) {
    const int savedErrno = errno;
    errno = 0;
    char *end = nullptr;
    const double read = std::strtod(text.c_str(), &end);
    const bool whole = end == text.c_str() + text.size() && !text.empty();
    // strtod may report ERANGE for a subnormal result too; that is kept, and only overflow to
    // infinity or underflow to zero is refused.
    const bool inRange = errno != ERANGE || (read != 0 && !std::isinf(read));
    errno = savedErrno;
    if (!whole || !inRange) {
        return false;
    }
    value = read;
    return true;
}

#endif
