/*
 * Checks that a failure leaves a chain of steps at once with its message intact, and that results
 * with a value, without one and with a move-only one all work. Small helpers succeed or fail on
 * demand, and the chained ones count the steps passed after each TRY. The tests read that count to
 * tell where a chain stopped.
 */
#include "base/error_or.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

ErrorOr<int> Half(int value) {
    if (value % 2 != 0)
        return Error(std::to_string(value) + " is odd");
    return value / 2;
}

// TRY hands the first failure up unchanged and stops there; later steps never run.
ErrorOr<int> Quarter(int value, int &steps) {
    const int half = TRY(Half(value));
    ++steps;
    const int quarter = TRY(Half(half));
    ++steps;
    return quarter;
}

ErrorOr<void> Check(bool ok) {
    if (!ok)
        return Error("not ok");
    return {};
}

ErrorOr<void> CheckBoth(bool first, bool second, int &steps) {
    TRY(Check(first));
    ++steps;
    TRY(Check(second));
    ++steps;
    return {};
}

TEST(ErrorOr, TryPassesTheFirstFailureOnAndStops) {
    struct Case {
        int value;
        int quarter;  // when it succeeds
        const char *error;
        int steps;
    };
    // 8 halves to 4 and then 2, passing both steps; 6 halves to 3, which fails after one step; 5
    // fails before any.
    const Case cases[] = {{8, 2, nullptr, 2}, {6, 0, "3 is odd", 1}, {5, 0, "5 is odd", 0}};
    for (const Case &c : cases) {
        int steps = 0;
        ErrorOr<int> result = Quarter(c.value, steps);
        EXPECT_EQ(steps, c.steps) << c.value;
        // Stops the test on a mismatch, because the branch below reads the error or the value on
        // the strength of it.
        ASSERT_EQ(result.is_error(), c.error != nullptr) << c.value;
        if (c.error != nullptr)
            EXPECT_EQ(result.error().message(), c.error);
        else
            EXPECT_EQ(result.value(), c.quarter);
    }
}

TEST(ErrorOr, VoidResultsStopAtTheirFailure) {
    int steps = 0;
    EXPECT_FALSE(CheckBoth(true, true, steps).is_error());
    EXPECT_EQ(steps, 2);
    steps = 0;
    ErrorOr<void> failed = CheckBoth(true, false, steps);
    ASSERT_TRUE(failed.is_error());
    EXPECT_EQ(failed.error().message(), "not ok");
    EXPECT_EQ(steps, 1);
}

TEST(ErrorOr, HoldsValuesThatOnlyMove) {
    ErrorOr<std::unique_ptr<int>> owned = std::make_unique<int>(7);
    std::unique_ptr<int> taken = owned.release_value();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(*taken, 7);
}

}  // namespace
