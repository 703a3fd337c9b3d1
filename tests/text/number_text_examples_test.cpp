// The texts and values the number text rules must give for chosen cases, one table each
// (the dialog's defaults, each rounding and notation turn, every piece of the grammar), and the
// readings of texts far longer than any dialog field.
#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <ostream>
#include <string>
#include <utility>

#include "tests/support/case_name.h"
#include "tests/text/number_text_reference.h"
#include "text/number_text.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kLargest = std::numeric_limits<double>::max();
// The smallest positive double. Half of it is where a text stops reading as zero:
// 2.4703282292062327e-324 gives 0, and 2.4703282292062328e-324 gives this value.
constexpr double kLeastSubnormal = std::numeric_limits<double>::denorm_min();

struct FormatCase {
    double value;
    const char *text;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FormatCase. Without it a failure would dump the struct's raw bytes, pointer included. Hexfloat
// shows the double exactly, where a short decimal could make two neighbours look the same.
void PrintTo(const FormatCase &c, std::ostream *os) {
    *os << std::hexfloat << c.value << " as " << c.text;
}

class FormatNumberTextTable : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatNumberTextTable, WritesTheText) {
    EXPECT_EQ(FormatNumberText(GetParam().value), GetParam().text);
}

// The notation follows the value before rounding. 0.1 shows as 0.1, but 0.099999999996, which
// rounds to the same digits, shows as 1.e-001; 9999999999.5 shows as 10000000000, but 1e10 as
// 1.e+010. The point follows the same rule: 999999999.96 has nine digits before it and keeps it
// after rounding up to 1000000000., while 1e9 has ten and shows none.
INSTANTIATE_TEST_SUITE_P(
    Examples, FormatNumberTextTable,
    testing::Values(
        FormatCase{23.0, "23."}, FormatCase{2.718281828, "2.718281828"}, FormatCase{0.5, "0.5"},
        FormatCase{0.1, "0.1"}, FormatCase{0.05, "5.e-002"}, FormatCase{-0.05, "-5.e-002"},
        FormatCase{0.001, "1.e-003"}, FormatCase{100.0, "100."},
        FormatCase{123456789.0, "123456789."}, FormatCase{1234567890.0, "1234567890"},
        FormatCase{1e9, "1000000000"}, FormatCase{1e8, "100000000."},
        FormatCase{12345678901.0, "1.23456789e+010"}, FormatCase{1e10, "1.e+010"},
        FormatCase{-3.25, "-3.25"}, FormatCase{0.0, "0."}, FormatCase{-0.0, "0."},
        FormatCase{1.0 / 3.0, "0.3333333333"}, FormatCase{2.0 / 3.0, "0.6666666667"},
        FormatCase{123456.7890123, "123456.789"}, FormatCase{0.10000000005, "0.1000000001"},
        FormatCase{1.2345678905, "1.23456789"}, FormatCase{0.099999999996, "1.e-001"},
        FormatCase{0.99999999996, "1."}, FormatCase{999999999.96, "1000000000."},
        FormatCase{9999999999.5, "10000000000"},
        // Exact digits 6026422292 4999999 4 99999999 5754...: a rounding of the expansion to
        // fewer than 27 digits would carry into the 18th and so round up twice.
        FormatCase{0x1.73682dcc44476p+115, "6.026422292e+034"},
        FormatCase{kLeastSubnormal, "4.940656458e-324"}, FormatCase{kLargest, "1.797693135e+308"},
        FormatCase{-kLargest, "-1.797693135e+308"}, FormatCase{kInfinity, "1.#INF"},
        FormatCase{-kInfinity, "-1.#INF"},
        FormatCase{std::numeric_limits<double>::quiet_NaN(), "1.#NAN"}),
    [](const testing::TestParamInfo<FormatCase> &info) {
        // GoogleTest refuses two cases of one suite with the same name, so a new value must differ
        // from the others within twelve significant digits. Ten would not do: 9999999999.5 and
        // 1e10 would both become 1e+10. Zero and minus zero stay apart as 0 and Minus0.
        return NameFromNumber(info.param.value);
    });

struct ParseCase {
    const char *text;
    double value;
};

// PrintToString quotes the text and escapes what cannot be printed, so a leading tab or a 0xA0
// byte can be seen in a failure.
void PrintTo(const ParseCase &c, std::ostream *os) {
    *os << testing::PrintToString(c.text);
}

class ParseNumberTextTable : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseNumberTextTable, ReadsTheValue) {
    // Comparing bits tells -0.0 from 0.0, which == takes as equal, so "-0" must keep its sign. The
    // bits print as integers, hence the value added to the message.
    EXPECT_EQ(BitsOf(ParseNumberText(GetParam().text)), BitsOf(GetParam().value))
        << ParseNumberText(GetParam().text);
}

// An exponent counts once it has a digit: "1e+" and "1e+-5" read as 1, and "1e5.5" stops at the
// second point and gives 100000. 7e22 lies exactly between two doubles and goes to the one nearer
// zero, ending in BF; the usual ties-to-even rule would pick the one ending in C0. The literals
// "\xA0" and "7" are kept apart because a hex escape takes in all the hex digits that follow it.
INSTANTIATE_TEST_SUITE_P(
    Examples, ParseNumberTextTable,
    testing::Values(
        ParseCase{"23", 23.0}, ParseCase{"23.", 23.0},
        ParseCase{"2.7182818", std::bit_cast<double>(uint64_t(0x4005BF0A87427F01))},
        ParseCase{"  -5", -5.0}, ParseCase{"+5", 5.0}, ParseCase{".5", 0.5}, ParseCase{"-.5", -0.5},
        ParseCase{"5.", 5.0}, ParseCase{"00.5", 0.5}, ParseCase{"1.5E+3", 1500.0},
        ParseCase{"1d2", 100.0}, ParseCase{"1D2", 100.0}, ParseCase{"1e2", 100.0},
        ParseCase{"1E2", 100.0}, ParseCase{"1e3x", 1000.0}, ParseCase{"1e+-5", 1.0},
        ParseCase{"1e5.5", 100000.0}, ParseCase{"1..2", 1.0}, ParseCase{"1,5", 1.0},
        ParseCase{"1 000", 1.0}, ParseCase{"5-3", 5.0}, ParseCase{"1e", 1.0}, ParseCase{"1e+", 1.0},
        ParseCase{"1e05", 100000.0}, ParseCase{"", 0.0}, ParseCase{"abc", 0.0}, ParseCase{"+", 0.0},
        ParseCase{"-", 0.0}, ParseCase{".", 0.0}, ParseCase{"e5", 0.0}, ParseCase{".e5", 0.0},
        ParseCase{"--5", 0.0}, ParseCase{"- 5", 0.0}, ParseCase{" \t\n", 0.0},
        ParseCase{"0x10", 0.0}, ParseCase{"inf", 0.0}, ParseCase{"nan", 0.0}, ParseCase{"-0", -0.0},
        ParseCase{"-0.0", -0.0}, ParseCase{"0e9999", 0.0}, ParseCase{"-0e-9999", -0.0},
        ParseCase{"1e999", kInfinity}, ParseCase{"-1e999", -kInfinity}, ParseCase{"1e-999", 0.0},
        ParseCase{"-1e-999", -0.0}, ParseCase{"4.9e-324", kLeastSubnormal},
        ParseCase{"1.#INF", 1.0},
        ParseCase{"7e22", std::bit_cast<double>(uint64_t(0x44ADA56A4B0835BF))},
        ParseCase{"-7e22", -std::bit_cast<double>(uint64_t(0x44ADA56A4B0835BF))},
        ParseCase{"7.0000000000000001e22", std::bit_cast<double>(uint64_t(0x44ADA56A4B0835C0))},
        ParseCase{"\t7", 7.0}, ParseCase{"\n7", 7.0}, ParseCase{"\v7", 7.0}, ParseCase{"\f7", 7.0},
        ParseCase{"\r7", 7.0}, ParseCase{" 7", 7.0},
        ParseCase{"\xA0"
                  "7",
                  0.0},
        ParseCase{"\x85"
                  "7",
                  0.0},
        // Around the largest double and half the least subnormal.
        ParseCase{"1.7976931348623158e308", kLargest},
        ParseCase{"1.7976931348623159e308", kInfinity}, ParseCase{"2.4703282292062327e-324", 0.0},
        ParseCase{"2.4703282292062328e-324", kLeastSubnormal}),
    [](const testing::TestParamInfo<ParseCase> &info) { return NameFromText(info.param.text); });

// What the dialog gets back from a field it filled: it reads at most nine characters.
struct ShownAndReadCase {
    double value;
    // The whole text the formatter gives, before it is cut to nine characters.
    const char *shown;
    // What the cut text reads as, which may be far from value: "1.23456789e+010" is cut to
    // "1.2345678" and loses its exponent, so 12345678901 comes back as 1.2345678.
    double readBack;
};

class DialogFieldRoundTrip : public testing::TestWithParam<ShownAndReadCase> {};

TEST_P(DialogFieldRoundTrip, ReadsTheFirstNineCharacters) {
    const std::string shown = FormatNumberText(GetParam().value);
    EXPECT_EQ(shown, GetParam().shown);
    // substr stops at the end of a shorter text, so "23." goes through whole. "1.#INF" also fits,
    // but its number ends before the #, which gives 1.
    EXPECT_EQ(ParseNumberText(shown.substr(0, 9).c_str()), GetParam().readBack);
}

INSTANTIATE_TEST_SUITE_P(Examples, DialogFieldRoundTrip,
                         testing::Values(ShownAndReadCase{23.0, "23.", 23.0},
                                         ShownAndReadCase{2.718281828, "2.718281828", 2.7182818},
                                         ShownAndReadCase{12345678901.0, "1.23456789e+010",
                                                          1.2345678},
                                         ShownAndReadCase{kInfinity, "1.#INF", 1.0}),
                         [](const testing::TestParamInfo<ShownAndReadCase> &info) {
                             return NameFromText(info.param.shown);
                         });

// Texts no dialog sends: thousands of digits, exponents beyond any 32- or 64-bit integer.
struct LongTextCase {
    // Names the case for CaseName and in failures, since the text itself can run to thousands of
    // digits.
    const char *name;
    std::string text;
    double value;
};

void PrintTo(const LongTextCase &c, std::ostream *os) {
    *os << c.name;
}

class ParseLongTexts : public testing::TestWithParam<LongTextCase> {};

TEST_P(ParseLongTexts, ReadsTheExactValue) {
    EXPECT_EQ(BitsOf(ParseNumberText(GetParam().text.c_str())), BitsOf(GetParam().value));
}

// Long enough to push the digits that decide a value thousands of places from the point, with an
// exponent that brings them back: "0." + kZeros + "7e5023" is 7 * 10^-5001 * 10^5023, again 7e22.
const std::string kZeros(5000, '0');
// The two neighbouring doubles around 7e22, which is their exact midpoint. A tie must give this
// lower one, and a single nonzero digit after any number of zeros must give the upper one.
const double kBelow7e22 = std::bit_cast<double>(uint64_t(0x44ADA56A4B0835BF));
const double kAbove7e22 = std::bit_cast<double>(uint64_t(0x44ADA56A4B0835C0));

// The wrapping cases are chosen so that a truncated exponent would become 1 and the text would
// read as 10: 4294967297 is 2^32 + 1, -4294967295 is 1 modulo 2^32, and 18446744073709551617 is
// 2^64 + 1. A zero mantissa stays zero whatever its exponent.
INSTANTIATE_TEST_SUITE_P(
    Examples, ParseLongTexts,
    testing::Values(LongTextCase{"HugeNegativeExponent", "1e-99999999999", 0.0},
                    LongTextCase{"HugePositiveExponent", "-1e99999999999", -kInfinity},
                    LongTextCase{"ExponentWrappingTo32BitOne", "1e4294967297", kInfinity},
                    LongTextCase{"NegativeExponentWrappingTo32BitOne", "1e-4294967295", 0.0},
                    LongTextCase{"ExponentBeyond64Bits", "1e18446744073709551617", kInfinity},
                    LongTextCase{"ZeroWithHugeExponent", "0e99999999999999999999999", 0.0},
                    LongTextCase{"ExponentWithThirtyLeadingZeros",
                                 "1e00000000000000000000000000000022", 1e22},
                    LongTextCase{"HalfwayAfterLeadingZeros", "0." + kZeros + "7e5023", kBelow7e22},
                    LongTextCase{"HalfwayWithTrailingZeros", "7" + kZeros + "e-4978", kBelow7e22},
                    LongTextCase{"JustAboveHalfwayFarOut", "7." + kZeros + "1e22", kAbove7e22},
                    LongTextCase{"ManyDigitsNoExponent", "1" + kZeros, kInfinity},
                    LongTextCase{"ManyFractionZeros", "0." + kZeros + "1", 0.0},
                    LongTextCase{"ManyDigitsScaledDown", "3" + kZeros + "e-5000", 3.0},
                    LongTextCase{"LeadingZerosThenExponentBack", "0." + kZeros + "25e5000", 0.25}),
    CaseName());

// The ten million zeros and the exponent cancel to exactly 1, so the exponent cannot be judged
// before the digits are counted. No clock is read here: work growing with the square of the length
// would show as a very long run.
TEST(ParseNumberTextWork, MillionsOfDigitsReadQuickly) {
    const std::string digits = "1" + std::string(10'000'000, '0') + "e-10000000";
    EXPECT_EQ(ParseNumberText(digits.c_str()), 1.0);
}

// How much of a text the number takes: the reading stops where the number ends.
TEST(NumberTextLength, CountsTheCharactersOfTheNumber) {
    // Blanks before the number count and those after it do not: "\t\r7 " gives 3. Where there is
    // no number the length is 0, even for a text of blanks. This tells "abc" (0) from "0x10" (1),
    // though both read as 0.0.
    const std::pair<const char *, size_t> cases[] = {
        {"23", 2},
        {"  -5", 4},
        {"+5", 2},
        {".5", 2},
        {"-.5", 3},
        {"5.", 2},
        {"1.5E+3", 6},
        {"1d2", 3},
        {"1e3x", 3},
        {"1e05", 4},
        {"1e", 1},
        {"1e+", 1},
        {"1e+-5", 1},
        {"1e5.5", 3},
        {"1..2", 2},
        {"1,5", 1},
        {"1 000", 1},
        {"5-3", 1},
        {"0x10", 1},
        {"1.#INF", 2},
        {"\t\r7 ", 3},
        {"", 0},
        {"   ", 0},
        {"abc", 0},
        {"+", 0},
        {"-", 0},
        {".", 0},
        {"e5", 0},
        {".e5", 0},
        {"--5", 0},
        {"- 5", 0},
        {"inf", 0},
        {"\xA0"
         "7",
         0},
    };
    for (const auto &[text, length] : cases)
        EXPECT_EQ(NumberTextLength(text), length) << testing::PrintToString(text);
}

}  // namespace
