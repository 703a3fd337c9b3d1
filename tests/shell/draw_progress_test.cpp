// The share of a grid decided, as the page's caption bar shows it: whole percentages while much
// is left, more decimals as the share left shrinks, never rounded up to a share not reached.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "shell/draw_progress.h"

namespace {

constexpr uint64_t kDensest = uint64_t(2147483647) * 2147483647;  // the cells of the densest grid

struct ShareCase {
    uint64_t decided;
    uint64_t cells;
    const char *text;
};

TEST(DecidedPercentText, ShowsTheShareLeftInItsLastDigit) {
    const ShareCase cases[] = {
        {0, 100, "0"},
        {37, 100, "37"},
        {2, 3, "66"},  // cut, not rounded
        {89, 100, "89"},
        {90, 100, "90"},
        {901, 1000, "90.1"},
        {989, 1000, "98.9"},
        {99, 100, "99.0"},
        {991, 1000, "99.10"},
        {9999, 10000, "99.990"},
        {0, kDensest, "0"},
        {1, kDensest, "0"},
        {kDensest / 2, kDensest, "49"},
        // What the fast draw leaves to the last seconds of a slow draw: 1.8e-10 of the grid.
        {kDensest - 830103483, kDensest, "99.999999981"},
        {kDensest - 1, kDensest, "99.999999999999999956"},
        {UINT64_MAX - 1, UINT64_MAX, "99.999999999999999956"},
        // All decided, also by a count past the grid's, and a grid of nothing.
        {100, 100, "100"},
        {kDensest, kDensest, "100"},
        {101, 100, "100"},
        {0, 0, "100"},
    };
    for (const ShareCase &c : cases) {
        EXPECT_EQ(DecidedPercentText(c.decided, c.cells), c.text) << c.decided << " of " << c.cells;
    }
}

// Once less than a tenth is left, the share the text leaves to 100 is at least the share
// really left and less than 1.1 times it: the text moves on as soon as a tenth of what was left
// is decided, however little that is.
TEST(DecidedPercentText, LeavesToTheHundredAtMostATenthMoreThanIsLeft) {
    __extension__ typedef unsigned __int128 Wide;
    for (const uint64_t cells :
         {uint64_t(1000000), uint64_t(12345678901), (uint64_t(1) << 61) - 1}) {
        for (uint64_t left = 1; left < cells / 10; left = left * 3 / 2 + 1) {
            const std::string text = DecidedPercentText(cells - left, cells);
            SCOPED_TRACE(std::to_string(left) + " of " + std::to_string(cells) + " left: " + text);
            // The text as a whole number of units of its last decimal.
            const size_t point = text.find('.');
            const size_t decimals = point == std::string::npos ? 0 : text.size() - point - 1;
            Wide shown = 0, hundred = 100;
            for (const char c : text) {
                if (c != '.')
                    shown = shown * 10 + Wide(c - '0');
            }
            for (size_t k = 0; k < decimals; ++k)
                hundred *= 10;
            ASSERT_LT(shown, hundred);
            // (hundred - shown) / hundred of the whole, against left / cells.
            const Wide shownLeft = (hundred - shown) * cells;
            const Wide reallyLeft = Wide(left) * hundred;
            EXPECT_GE(shownLeft, reallyLeft);
            EXPECT_LT(10 * shownLeft, 11 * reallyLeft);
        }
    }
}

}  // namespace
