// Properties of the number text rules over many values: random bit patterns, every binary
// exponent, subnormals, values beside decimal rounding boundaries, and exact halfway texts,
// checked against references computed with exact rationals.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/text/number_text_reference.h"
#include "text/number_text.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kLargest = std::numeric_limits<double>::max();
constexpr double kLeastSubnormal = std::numeric_limits<double>::denorm_min();

std::string DigitString(std::mt19937_64 &random, int count) {
    std::string digits(size_t(count), '0');
    for (char &c : digits)
        c = char('0' + random() % 10);
    if (digits[0] == '0')
        digits[0] = '1';
    return digits;
}

// Finite nonzero doubles of every kind, positive and negative.
std::vector<double> SampleDoubles() {
    std::mt19937_64 random(0x5eed);
    std::vector<double> values;
    auto add = [&](double value) {
        if (std::isfinite(value) && value != 0.0)
            values.push_back(value);
    };
    for (int i = 0; i < 20000; ++i)
        add(std::bit_cast<double>(random()));
    const uint64_t significandMask = (uint64_t(1) << 52) - 1;
    for (uint64_t biased = 0; biased < 2047; ++biased) {
        for (uint64_t significand : {uint64_t(0), uint64_t(1), significandMask, random()}) {
            add(std::bit_cast<double>((biased << 52) | (significand & significandMask)));
        }
    }
    for (uint64_t units = 1; units < 64; ++units)
        add(double(units) * kLeastSubnormal);
    // Beside the decimal boundaries where a 10- or 17-digit rounding turns, among them those
    // that carry into a new decade and so may change the notation.
    std::uniform_int_distribution<int> exponents(-330, 300);
    for (int i = 0; i < 1500; ++i) {
        const std::string exponent = "e" + std::to_string(exponents(random));
        for (const std::string &digits :
             {DigitString(random, 10), DigitString(random, 17), std::string(10, '9')}) {
            const double boundary = std::strtod((digits + "5" + exponent).c_str(), nullptr);
            add(boundary);
            add(std::nextafter(boundary, 0.0));
            add(std::nextafter(boundary, kInfinity));
        }
    }
    const size_t positives = values.size();
    for (size_t i = 0; i < positives; i += 2)
        values.push_back(-values[i]);
    return values;
}

TEST(NumberTextProperties, FormattedTextIsShortAndReadsAsItsTenDigitRounding) {
    for (double value : SampleDoubles()) {
        const std::string text = FormatNumberText(value);
        ASSERT_LE(text.size(), 17u) << text;
        const double expected = ReferenceParse(TenDigitText(value).c_str());
        ASSERT_EQ(BitsOf(ParseNumberText(text.c_str())), BitsOf(expected))
            << std::hexfloat << value << " shows as " << text;
    }
}

TEST(NumberTextProperties, ReadingAgreesWithTheCorrectlyRoundedValue) {
    std::mt19937_64 random(0xdec1);
    std::vector<std::string> texts;
    char buffer[64];
    for (double value : SampleDoubles()) {
        const int precision = int(random() % 21);
        std::snprintf(buffer, sizeof buffer, "%.*e", precision, value);
        texts.push_back(buffer);
    }
    // Random decimals of up to 30 digits, with a point anywhere, all the exponent forms and
    // exponents past both ends of the double range.
    const char *letters[] = {"e", "E", "d", "D", "e+", "e-", "D-"};
    for (int i = 0; i < 30000; ++i) {
        std::string digits = DigitString(random, 1 + int(random() % 30));
        if (random() % 2 != 0)
            digits.insert(random() % (digits.size() + 1), ".");
        const int exponent = int(random() % 700);
        texts.push_back((random() % 3 == 0 ? " -" : "") + digits + letters[random() % 7] +
                        std::to_string(exponent));
    }
    for (const std::string &text : texts) {
        ASSERT_EQ(BitsOf(ParseNumberText(text.c_str())), BitsOf(ReferenceParse(text.c_str())))
            << text;
    }
}

// Two neighbouring doubles, `low` nearer zero, and their exact midpoint.
struct Neighbours {
    const char *name;
    double low;
    double high;
};

void PrintTo(const Neighbours &n, std::ostream *os) {
    *os << n.name;
}

// Texts at, just above and just below the midpoint, short and thousands of digits long, with
// what each must read as.
void ExpectHalfwayRule(const Neighbours &n) {
    const ExactDecimal midpoint = Midpoint(n.low, n.high);
    const std::string &d = midpoint.digits;
    const int e = midpoint.exponent;
    // Nudges of one unit in the 40th digit after the last one: far below half a unit in the
    // last place of any double.
    std::string lowered = d;
    --lowered.back();  // the last digit of the expansion is never 0
    const std::string nudge(39, '0');
    const std::string zeros(3000, '0');
    const std::pair<std::string, double> cases[] = {
        {midpoint.Text(), n.low},
        {ExactDecimal{d + nudge + "1", e - 40}.Text(), n.high},
        {ExactDecimal{lowered + std::string(40, '9'), e - 40}.Text(), n.low},
        {ExactDecimal{d + zeros, e - 3000}.Text(), n.low},
        {ExactDecimal{d + zeros + "1", e - 3001}.Text(), n.high},
    };
    for (const auto &[text, value] : cases) {
        EXPECT_EQ(BitsOf(ParseNumberText(text.c_str())), BitsOf(value)) << n.name << ": " << text;
        EXPECT_EQ(BitsOf(ParseNumberText(("-" + text).c_str())), BitsOf(-value))
            << n.name << ": -" << text;
    }
}

class HalfwayTexts : public testing::TestWithParam<Neighbours> {};

TEST_P(HalfwayTexts, GoToTheNeighbourNearerZero) {
    ExpectHalfwayRule(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Boundaries, HalfwayTexts,
    testing::Values(Neighbours{"AboveOne", 1.0, std::nextafter(1.0, 2.0)},
                    Neighbours{"BelowTwo", std::nextafter(2.0, 0.0), 2.0},
                    Neighbours{"SevenE22", std::bit_cast<double>(uint64_t(0x44ADA56A4B0835BF)),
                               std::bit_cast<double>(uint64_t(0x44ADA56A4B0835C0))},
                    Neighbours{"Subnormals", 3 * kLeastSubnormal, 4 * kLeastSubnormal},
                    Neighbours{"SubnormalToNormal",
                               std::nextafter(std::numeric_limits<double>::min(), 0.0),
                               std::numeric_limits<double>::min()},
                    Neighbours{"ZeroAndLeastSubnormal", 0.0, kLeastSubnormal},
                    Neighbours{"LargestAndInfinity", kLargest, kInfinity}),
    CaseName());

TEST(NumberTextProperties, RandomHalfwayTextsGoToTheNeighbourNearerZero) {
    std::mt19937_64 random(0x4a1f);
    for (int i = 0; i < 300; ++i) {
        const double low = std::fabs(std::bit_cast<double>(random()));
        if (!std::isfinite(low) || low == kLargest)
            continue;
        ExpectHalfwayRule({"Random", low, std::nextafter(low, kInfinity)});
    }
}

}  // namespace
