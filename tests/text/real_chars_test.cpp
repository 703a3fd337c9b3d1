// The conversions built over printf and strtod against the standard library's to_chars and
// from_chars: the same text for every format and precision, the same values read.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "text/real_chars.h"

namespace {

// The longest shortest-form text, such as -2.2250738585072014e-308, has 24 characters, so 64
// suffice. to_chars writes no terminator; the returned ptr marks the end.
std::string ToChars(double value) {
    char buffer[64];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

// The longest text asked for is the scientific one at precision 767: a digit, a point, 767 digits
// and e-308 make 774 characters, or 775 with a sign.
std::string ToChars(double value, std::chars_format format, int precision) {
    char buffer[800];
    return std::string(buffer,
                       std::to_chars(buffer, buffer + sizeof buffer, value, format, precision).ptr);
}

// Values where the forms change: powers of ten around the fixed/scientific boundary, the
// ends of the range, subnormals, halfway cases, and a fixed sample of every magnitude.
std::vector<double> Values() {
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  -1.0,
                                  0.1,
                                  0.5,
                                  2.718281828,
                                  23.0,
                                  100.0,
                                  1e5,
                                  123456.0,
                                  1e15,
                                  1e16,
                                  1e21,
                                  1e22,
                                  1e23,
                                  1e-4,
                                  1e-5,
                                  1.5e-7,
                                  1e300,
                                  -1e300,
                                  5e-324,
                                  2.2250738585072014e-308,
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::min(),
                                  9007199254740993.0,
                                  0.30000000000000004};
    for (int exponent = -30; exponent <= 30; ++exponent) {
        values.push_back(std::pow(10.0, exponent));
        // The double just below a power of ten can round up into the next decade: below 1000 the
        // shortest text is 999.9999999999999, but general notation to 2 digits gives 1e+03.
        values.push_back(std::nextafter(std::pow(10.0, exponent), 0.0));
    }
    std::mt19937_64 random(20261224);
    for (int i = 0; i < 20000; ++i) {
        uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        // Random bits reach every exponent; about 1 pattern in 2048 is an infinity or a NaN and is
        // dropped.
        if (std::isfinite(value)) {
            values.push_back(value);
        }
    }
    return values;
}

TEST(RealChars, ShortestIsToCharsText) {
    for (const double value : Values()) {
        ASSERT_EQ(ShortestChars(value), ToChars(value)) << "bits of " << ToChars(value);
    }
}

TEST(RealChars, GeneralAndScientificAreToCharsText) {
    for (const double value : Values()) {
        // General precision counts significant digits, scientific precision the digits after the
        // point: at 2, 2.718281828 gives 2.7 and 2.72e+00. 17 digits identify any double, so 25
        // also compares digits of the exact expansion beyond those.
        for (const int precision : {1, 2, 9, 10, 17, 25}) {
            ASSERT_EQ(GeneralChars(value, precision),
                      ToChars(value, std::chars_format::general, precision))
                << ToChars(value) << " to " << precision;
            ASSERT_EQ(ScientificChars(value, precision),
                      ToChars(value, std::chars_format::scientific, precision))
                << ToChars(value) << " to " << precision;
        }
    }
    // The whole expansion of the least normal double.
    EXPECT_EQ(ScientificChars(std::numeric_limits<double>::min(), 767),
              ToChars(std::numeric_limits<double>::min(), std::chars_format::scientific, 767));
}

struct ReadCase {
    const char *text;
    bool read;
};

TEST(RealChars, ReadsAsFromChars) {
    // The least subnormal is about 4.94e-324. 2e-324 is below half of it and counts as out of
    // range, while 2.4703282292062328e-324 is just above half and rounds up to it.
    const ReadCase cases[] = {
        {"1", true},
        {"-2.5", true},
        {"1e308", true},
        {"1.7976931348623157e308", true},
        {"1e309", false},
        {"-1e999", false},
        {"4.9e-324", true},
        {"2e-324", false},
        {"1e-310", true},
        {"0e999", true},
        {"abc", false},
        {"", false},
        {"1.5x", false},
        {"123456789012345678901234567890", true},
        {"2.4703282292062328e-324", true},
    };
    for (const ReadCase &c : cases) {
        const std::string text = c.text;
        // No text in the table reads as -7, so a value still at -7 was not written.
        double fromChars = -7.0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), fromChars);
        // from_chars succeeds on 1.5x and stops at the x; the check on ptr turns that into a
        // refusal, since ReadChars must use the whole text.
        const bool expected = result.ec == std::errc() && result.ptr == text.data() + text.size();
        double value = -7.0;
        EXPECT_EQ(ReadChars(text, value), expected) << text;
        // Holds from_chars itself to the table, so that both readers agreeing on a wrong verdict
        // still fails.
        EXPECT_EQ(expected, c.read) << text << " (the table's own expectation)";
        if (expected) {
            // Compares bits, as == would take 0 and -0 for the same value.
            EXPECT_EQ(std::memcmp(&value, &fromChars, sizeof value), 0) << text;
        } else {
            EXPECT_EQ(value, -7.0) << text << " leaves the value alone";
        }
    }
}

}  // namespace
