// The values of swept settings frame by frame, and the names of numbered frames.
#include "animation/sweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "animation/frame_names.h"

namespace {

// Values are compared exactly, with no tolerance. N frames span N - 1 steps: frame 3 of 9 from 2
// to 4 is 2 + 2 * 3 / 8 = 2.75, and frame 2 of 9 from 4 down to 2 is 4 - 2 * 2 / 8 = 3.5.
TEST(SweepValue, EndsAreExactAndStepsAreEven) {
    struct Case {
        double from, to;
        int64_t frames, frame;
        double expected;
    };
    const double huge = std::numeric_limits<double>::max();
    const Case cases[] = {
        {2.0, 4.0, 9, 0, 2.0},
        {2.0, 4.0, 9, 3, 2.75},
        {2.0, 4.0, 9, 8, 4.0},
        {4.0, 2.0, 9, 2, 3.5},  // descending
        {0.1, 0.3, 7, 6, 0.3},  // the formula alone would land beside 0.3
        {0.1, 0.3, 7, 0, 0.1},
        {5.0, 9.0, 1, 0, 5.0},  // one frame is FROM
        {-3.0, 3.0, 3, 1, 0.0},
        {-huge, huge, 3, 1, 0.0},  // TO - FROM overflows; the middle
                                   // stays finite
        {-huge, huge, 3, 2, huge},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.from << ":" << c.to << " frame " << c.frame << " of " << c.frames);
        EXPECT_EQ(SweepValue({c.from, c.to}, c.frame, c.frames), c.expected);
    }
}

TEST(SweepValue, EveryInnerFrameIsTheFormulaInDoubles) {
    const SweepRange range{0.7, 23.9};
    // Thirteen frames make twelve steps, and the loop takes frames 1 to 11, leaving out the two
    // ends.
    for (int64_t i = 1; i < 12; ++i) {
        // The order of operations matters: multiplying before dividing can round differently from
        // scaling by i / 12, and the comparison allows no difference in the last bit.
        const double expected = 0.7 + (23.9 - 0.7) * double(i) / 12.0;
        EXPECT_EQ(SweepValue(range, i, 13), expected) << i;
    }
}

// Converting a double outside the range of int32_t is undefined in C++, so large values and
// infinities have to be caught before the cast. NaN compares false with everything and has its own
// result, 0.
TEST(RoundToInt32, HalvesGoAwayFromZeroAndTheRangeSaturates) {
    struct Case {
        double value;
        int32_t expected;
    };
    const int32_t most = std::numeric_limits<int32_t>::max();
    const int32_t least = std::numeric_limits<int32_t>::min();
    // 0.49999999999999994 is the largest double below one half. Adding 0.5 to it rounds to 1.0, so
    // rounding by adding a half and taking the floor would give 1 instead of 0.
    const Case cases[] = {
        {2.5, 3},
        {-2.5, -3},
        {3.5, 4},
        {0.49999999999999994, 0},
        {-0.5, -1},
        {11.499999, 11},
        {2147483646.5, most},
        {2147483647.0, most},
        {2147483647.5, most},
        {1e300, most},
        {std::numeric_limits<double>::infinity(), most},
        {-2147483648.0, least},
        {-2147483648.5, least},
        {-1e300, least},
        {-std::numeric_limits<double>::infinity(), least},
        {std::nan(""), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RoundToInt32(c.value), c.expected) << c.value;
}

TEST(SettingsSweep, MovesOnlyTheSweptSettingsAndRoundsTheIntegerOnes) {
    EggSettingsRecord base;
    base.equation = EQUATION_SQUARES;
    base.alpha = 1.25;
    SettingsSweep sweep;
    sweep.resolution = SweepRange{10, 13};
    sweep.modulus = SweepRange{9, 2};
    sweep.radius = SweepRange{10, 40};
    // A sweep with no ranges set moves nothing.
    EXPECT_FALSE(SettingsSweep{}.Any());
    EXPECT_TRUE(sweep.Any());

    struct Case {
        int64_t frame;
        int32_t resolution, modulus;
        double radius;
    };
    // Over 3 frames: resolution 10, 11.5, 13 and modulus 9, 5.5, 2.
    const Case cases[] = {{0, 10, 9, 10.0}, {1, 12, 6, 25.0}, {2, 13, 2, 40.0}};
    for (const Case &c : cases) {
        const EggSettingsRecord s = sweep.Frame(base, c.frame, 3);
        EXPECT_EQ(s.resolution, c.resolution) << c.frame;
        EXPECT_EQ(s.modulus, c.modulus) << c.frame;
        EXPECT_EQ(s.radius, c.radius) << c.frame;
        // Alpha and the equation have no range here, so they must come through from the base
        // unchanged.
        EXPECT_EQ(s.alpha, 1.25);
        EXPECT_EQ(s.equation, EQUATION_SQUARES);
    }
}

// The text is cut at its first colon and neither half is checked for being a number, which is why
// "1:2:3" succeeds with "2:3" as its second end.
TEST(SplitSweepText, NeedsBothEnds) {
    struct Case {
        const char *text;
        bool ok;
        const char *from, *to;
    };
    const Case cases[] = {
        {"2:4", true, "2", "4"},     {"-1.5:-2e3", true, "-1.5", "-2e3"},
        {"2:", false, "", ""},       {":4", false, "", ""},
        {":", false, "", ""},        {"24", false, "", ""},
        {"1:2:3", true, "1", "2:3"},  // the second end then fails as a number
    };
    for (const Case &c : cases) {
        std::string from, to;
        EXPECT_EQ(SplitSweepText(c.text, from, to), c.ok) << c.text;
        // The two outputs are compared just on success; this test sets no rule for what they hold
        // after a refusal.
        if (c.ok) {
            EXPECT_EQ(from, c.from);
            EXPECT_EQ(to, c.to);
        }
    }
}

// The width is a minimum: %03d pads 7 to 007 but leaves 1234 whole. Without the zero the padding
// is spaces, and %% comes out as one percent sign.
TEST(FrameNamePattern, FillsItsOneField) {
    struct Case {
        const char *pattern;
        int64_t frame;
        const char *name;
    };
    const Case cases[] = {
        {"frames/egg-%03d.png", 7, "frames/egg-007.png"},
        {"frames/egg-%03d.png", 1234, "frames/egg-1234.png"},
        {"%d.png", 0, "0.png"},
        {"%d.png", 120, "120.png"},
        {"f%4d.png", 31, "f  31.png"},
        {"100%%-%d.png", 3, "100%-3.png"},
        {"%02d%%.png", 5, "05%.png"},
    };
    for (const Case &c : cases) {
        const auto pattern = FrameNamePattern::Parse(c.pattern);
        // Has to stop the test on failure, since the pattern is dereferenced next.
        ASSERT_TRUE(pattern) << c.pattern;
        EXPECT_EQ(pattern->Name(c.frame), c.name);
        EXPECT_TRUE(FrameNamePattern::LooksLikePattern(c.pattern));
    }
}

// Beyond a missing or second field, this refuses other conversions, the minus flag, a length
// modifier and a width of 21.
TEST(FrameNamePattern, RefusesNamesWithoutExactlyOneIntegerField) {
    const char *bad[] = {"egg.png",  "%d-%d.png", "%s.png",  "%x.png", "egg%.png", "%",
                         "%-3d.png", "%021d.png", "%ld.png", "%n.png", "100%%.png"};
    for (const char *text : bad)
        EXPECT_FALSE(FrameNamePattern::Parse(text)) << text;
    EXPECT_FALSE(FrameNamePattern::LooksLikePattern("egg.gif"));
    EXPECT_FALSE(FrameNamePattern::LooksLikePattern("100%%.gif"));
    // The look is looser than the parse: a lone percent sign counts as a pattern here although
    // Parse refuses it above, while an escaped %% does not count.
    EXPECT_TRUE(FrameNamePattern::LooksLikePattern("egg%.gif"));
}

}  // namespace
