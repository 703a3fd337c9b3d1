// A program on the window layer built with AddressSanitizer, run on a real X server: the
// memory system libraries keep (Qt's D-Bus connection) is no leak of the program's, while a
// block the program itself loses is still reported and fails the run.
#include <gtest/gtest.h>

#include "tests/e2e/x_session.h"

namespace {

using namespace std::chrono_literals;

TEST(SanitizedWindow, AWholeRunEndsWithZeroAndNoReport) {
    XvfbServer server;
    const RunResult run =
        RunProcess({SANITIZED_PROBE, "close-main-window"}, server.ClientEnvironment(), 240s);
    ASSERT_TRUE(run.status.exited) << "ended by signal " << run.status.code;
    EXPECT_EQ(run.status.code, 0) << run.err;
    EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
}

TEST(SanitizedWindow, ALeakOfTheProgramsOwnStillFailsTheRun) {
    XvfbServer server;
    const RunResult run =
        RunProcess({SANITIZED_PROBE, "leak-then-close"}, server.ClientEnvironment(), 240s);
    ASSERT_TRUE(run.status.exited) << "ended by signal " << run.status.code;
    EXPECT_NE(run.status.code, 0);
    EXPECT_NE(run.err.find("LeakSanitizer: detected memory leaks"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("probe_app.cpp"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("SUMMARY: AddressSanitizer: 4096 byte(s) leaked in 1 allocation(s)."),
              std::string::npos)
        << "only the program's own block should count\n"
        << run.err;
}

}  // namespace
