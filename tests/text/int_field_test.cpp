// Showing and reading integer fields: signed decimal out, and in only a whole signed decimal
// that fits 32 bits.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <utility>

#include "text/int_field.h"

namespace {

TEST(FormatIntegerField, WritesSignedDecimal) {
    // The smallest value is one further from zero than the largest, so it has no positive
    // counterpart in 32 bits and a writer that simply negates would overflow on it.
    const std::pair<int32_t, const char *> cases[] = {
        {0, "0"},
        {720, "720"},
        {-5, "-5"},
        {std::numeric_limits<int32_t>::max(), "2147483647"},
        {std::numeric_limits<int32_t>::min(), "-2147483648"},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(FormatIntegerField(value), text) << value;
}

TEST(ReadIntegerField, ReadsSignedDecimalElseNothing) {
    // White space may surround the number but not split it, and one sign may stand directly before
    // the digits. A value one past either limit is refused, not clamped or wrapped. The \xA0
    // literal is in two pieces because a hex escape would otherwise take in the 5 after it.
    const std::pair<const char *, std::optional<int32_t>> cases[] = {
        {"720", 720},
        {" 720 ", 720},
        {"\t-5\r\n", -5},
        {"\v\f9", 9},
        {"+7", 7},
        {"007", 7},
        {"0", 0},
        {"-0", 0},
        {"2147483647", std::numeric_limits<int32_t>::max()},
        {"-2147483648", std::numeric_limits<int32_t>::min()},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"- 5", std::nullopt},
        {"12a", std::nullopt},
        {"1 2", std::nullopt},
        {"1.0", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt},
        {"\xA0"
         "5",
         std::nullopt},
    };
    for (const auto &[text, value] : cases) {
        // The text is printed with its control characters escaped, so a failing case can be
        // recognised.
        EXPECT_EQ(ReadIntegerField(text), value) << testing::PrintToString(text);
        // A field without a valid integer cannot be told from one holding 0.
        EXPECT_EQ(ParseIntegerField(text), value.value_or(0)) << testing::PrintToString(text);
    }
}

}  // namespace
