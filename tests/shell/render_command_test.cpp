// The egg-render command the window copies: its text for the defaults, and every setting read
// back by egg-render's own option parser as the same value, bit for bit.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "programs/egg-render/options.h"
#include "shell/render_command.h"
#include "tests/support/failure_text.h"

namespace {

// The command's words, as a shell would split them, parsed after the program's name.
RenderOptions ParsedBack(const std::string &command, std::string &error) {
    // Splits at white space alone and knows nothing of quotes, which is enough for a command whose
    // words hold no spaces.
    std::istringstream words(command);
    std::vector<std::string> args;
    for (std::string word; words >> word;) {
        args.push_back(word);
    }
    EXPECT_EQ(args.at(0), "egg-render");
    RenderOptions options;
    // The first word is left out because the parser expects only the arguments. The error goes out
    // through a parameter, as a function that returns a value cannot use the ASSERT macros.
    error = FailureOf(ParseRenderOptions({args.begin() + 1, args.end()}, options));
    return options;
}

// Comparing bits tells -0.0 from 0.0, which == takes for equal.
uint64_t Bits(double value) {
    return std::bit_cast<uint64_t>(value);
}

void ExpectReadBack(const EggSettingsRecord &settings, ClientSize size) {
    const std::string command = EggRenderCommand(settings, size);
    std::string error;
    const RenderOptions back = ParsedBack(command, error);
    ASSERT_EQ(error, "") << command;
    EXPECT_EQ(back.settings.resolution, settings.resolution) << command;
    EXPECT_EQ(back.settings.modulus, settings.modulus) << command;
    EXPECT_EQ(Bits(back.settings.radius), Bits(settings.radius)) << command;
    EXPECT_EQ(Bits(back.settings.alpha), Bits(settings.alpha)) << command;
    // The command has only two words for the equation, so a setting of -1 comes back as the
    // squares' own value. What must survive is whether it is the sine.
    EXPECT_EQ(back.settings.equation == EQUATION_SINE, settings.equation == EQUATION_SINE)
        << command;
    EXPECT_EQ(back.size.width, size.width) << command;
    EXPECT_EQ(back.size.height, size.height) << command;
    EXPECT_EQ(back.output, "egg.png") << command;
}

TEST(EggRenderCommand, ForTheDefaultsReadsAsTheDefaultsAreWritten) {
    EXPECT_EQ(EggRenderCommand(EggSettingsRecord{}, {520, 460}),
              "egg-render --resolution 720 --radius 23 --alpha 2.718281828 --modulus 2 "
              "--equation sine --size 520x460 --output egg.png");
    EggSettingsRecord squares;
    squares.equation = EQUATION_SQUARES;
    squares.radius = 61.5;
    squares.alpha = 0.1;
    EXPECT_EQ(EggRenderCommand(squares, {1, 1}),
              "egg-render --resolution 720 --radius 61.5 --alpha 0.1 --modulus 2 "
              "--equation squares --size 1x1 --output egg.png");
}

TEST(EggRenderCommand, EverySettingReadsBackTheSame) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double reals[] = {23.0, 2.718281828, 1.0 / 3.0, -0.0, 0.0, 5e-324,
                            2.2250738585072014e-308, 1e-310, std::numeric_limits<double>::max(),
                            -1e22, 1e23, inf, -inf,
                            // Its shortest text lies exactly halfway to a neighbour, which
                            // egg-render's reading takes towards zero.
                            768589811227000000.0};
    for (const double real : reals) {
        EggSettingsRecord settings;
        settings.radius = real;
        // The opposite sign goes through the other option, so 0.0 as the radius also tests -0.0 as
        // alpha.
        settings.alpha = -real;
        ExpectReadBack(settings, {400, 400});
    }
    const int32_t integers[] = {0, 1, -1, INT32_MIN, INT32_MAX};
    for (const int32_t integer : integers) {
        EggSettingsRecord settings;
        settings.resolution = integer;
        settings.modulus = integer;
        settings.equation = integer;  // anything but the sine's 1 is the squares
        ExpectReadBack(settings, {16384, 1});
    }
}

TEST(EggRenderCommand, RandomRealsReadBackTheSame) {
    // The seed is fixed, so a failure comes back at the same value on every run.
    std::mt19937_64 random(20240611);
    for (int i = 0; i < 20000; ++i) {
        EggSettingsRecord settings;
        // Any 64-bit pattern may come up, which covers every size of exponent, subnormals,
        // infinities and NaNs.
        settings.radius = std::bit_cast<double>(random());
        // The shift leaves 52 random bits, a fraction from 0 up to 1, so the sum lies in [1, 2)
        // and is scaled by 2^54 to 2^77. Doubles that large are whole numbers at least 4 apart,
        // and a short decimal text can fall exactly halfway between two of them, as
        // 768589811227000000 does in the test above.
        settings.alpha = std::ldexp(1.0 + double(random() >> 12) * 0x1p-52, 54 + i % 24);
        if (settings.radius != settings.radius) {
            continue;  // no option sets a NaN
        }
        ExpectReadBack(settings, {520, 460});
        // Stops at the first value that fails, so that one fault does not fill the log with
        // thousands of reports.
        if (testing::Test::HasFailure()) {
            break;
        }
    }
}

}  // namespace
