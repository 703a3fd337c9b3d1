// What a desktop expects of the program's window beyond the picture: a way out of a draw that
// would not end, the window manager's hints of its dialogs, its icon, the menu bar under the
// keyboard.
#include <gtest/gtest.h>

#include <chrono>

#include "tests/e2e/egg_on_x.h"

namespace {

using namespace std::chrono_literals;

constexpr const char *kBusy = "Don't Bother me. I'm Coloring my Egg !!!";
constexpr const char *kFinished = "***** FINISHED *****";

class OnDesktop : public EggOnX, public testing::WithParamInterface<Desktop> {
protected:
    Desktop desktop() const override { return GetParam(); }
};

// A draw at this resolution would run for years: only the close request can end it.
TEST_P(OnDesktop, CloseRequestDuringAnEndlessDrawEndsTheProgramWithZero) {
    SetResolutionAndRadius("2000000000", "23");
    ClickDraw();
    ASSERT_TRUE(WaitUntil(30s, [&] { return tool_.WindowName(window_) == kBusy; }))
        << "the draw did not start";
    const auto asked = std::chrono::steady_clock::now();
    x_.SendCloseRequest(window_);
    const std::optional<ExitStatus> status = egg_->WaitFor(20s);
    ASSERT_TRUE(status) << "still drawing 20 s after the close request" << egg_->Stderr();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - asked);
    EXPECT_TRUE(status->exited) << "ended by signal " << status->code;
    EXPECT_EQ(status->code, 0) << egg_->Stderr();
    // A figure for the record, not a bound: the machine may be busy.
    RecordProperty("close_request_to_exit_ms", std::to_string(took.count()));
}

// While the window looks out for a close request, a click waits for the draw's end as before.
TEST_P(OnDesktop, AClickDuringADrawWaitsForItsEnd) {
    SetResolutionAndRadius("60000", "23");
    ClickDraw();
    ASSERT_TRUE(WaitUntil(30s, [&] { return tool_.WindowName(window_) == kBusy; }))
        << "the draw did not start";
    ClickMenuItem(1);
    const XWindow parameters = WaitForDialog("Parameters");
    ASSERT_NE(parameters, 0u);
    EXPECT_EQ(tool_.WindowName(window_), kFinished) << "the dialog opened within the draw";
}

INSTANTIATE_TEST_SUITE_P(Desktops, OnDesktop, testing::Values(Desktop::Bare, Desktop::Openbox),
                         DesktopName);

}  // namespace
