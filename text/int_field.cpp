/*
 * Converts 32-bit integers to decimal text and back; the strict reader scans once and yields
 * nothing on a bad character or excess value, which the lenient one turns into 0.
 */
#include "text/int_field.h"

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Exactly TAB, LF, VT, FF, CR and space; no locale, nothing above 0x7F.
bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

std::string FormatIntegerField(int32_t value) {
    return std::to_string(value);
}

std::optional<int32_t> ReadIntegerField(const char *text) {
    const char *p = text;
    while (IsSpace(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (!IsDigit(*p))
        return std::nullopt;
    // The negative side reaches one further: "-2147483648" is read, "2147483648" is not. Testing
    // after each digit stops the 64-bit magnitude from overflowing, however long the text.
    const int64_t limit = negative ? int64_t(1) << 31 : (int64_t(1) << 31) - 1;
    int64_t magnitude = 0;
    for (; IsDigit(*p); ++p) {
        magnitude = magnitude * 10 + (*p - '0');
        if (magnitude > limit)
            return std::nullopt;
    }
    while (IsSpace(*p))
        ++p;
    if (*p != '\0')
        return std::nullopt;
    return int32_t(negative ? -magnitude : magnitude);
}

int32_t ParseIntegerField(const char *text) {
    return ReadIntegerField(text).value_or(0);
}
