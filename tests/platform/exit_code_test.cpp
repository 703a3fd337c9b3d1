// Exit codes of whole runs on the window layer: the quit code after the loop, -1 when
// start-up fails before it, 3 when an exception ends the process. Built twice: for the Qt
// layer on its offscreen platform, and for the Win32 one under Wine (PROBE_EXE), on the Wine
// desktop of the suite in EGG_WINE_DESKTOP.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tests/e2e/process.h"

namespace {

using namespace std::chrono_literals;

#if defined(PROBE_EXE)
std::vector<std::string> ProbeCommand(const char *mode) {
    return {EGG_WINE, PROBE_EXE, mode};
}

std::vector<EnvChange> ProbeEnvironment() {
    const char *folder = std::getenv("EGG_WINE_DESKTOP");
    const std::string desktop = folder != nullptr ? folder : "";
    std::ifstream file(desktop + "/display");
    std::string display;
    std::getline(file, display);
    return {{"DISPLAY", display},
            {"WINEPREFIX", desktop + "/prefix"},
            {"WINEDEBUG", "-all"},
            {"WINEDLLOVERRIDES", "mscoree,mshtml="}};
}
#else
std::vector<std::string> ProbeCommand(const char *mode) {
    return {PROBE_BINARY, mode};
}

std::vector<EnvChange> ProbeEnvironment() {
    return {{"QT_QPA_PLATFORM", "offscreen"}};
}
#endif

struct ExitCase {
    const char *mode;
    int exitCode;
    const char *out;  // a part of stdout, or of stderr below
    const char *err;
};

void PrintTo(const ExitCase &c, std::ostream *out) {
    *out << c.mode;
}

class ExitCodes : public testing::TestWithParam<ExitCase> {};

TEST_P(ExitCodes, OfAWholeRun) {
    const ExitCase &c = GetParam();
    const RunResult run = RunProcess(ProbeCommand(c.mode), ProbeEnvironment(), 60s);
    ASSERT_TRUE(run.status.exited) << "ended by signal " << run.status.code << "\n" << run.err;
    EXPECT_EQ(run.status.code, c.exitCode) << run.err;
    EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ExitCodes,
    testing::Values(
        ExitCase{"close-main-window", 0, "window object deleted", ""},
        ExitCase{"quit-with-5", 5, "", ""}, ExitCase{"init-instance-fails", 255, "", ""},
        ExitCase{"throw-in-init-instance", 3, "",
                 "platform_probe: ended by an uncaught exception: probe failure in start-up"},
        ExitCase{"throw-in-command", 3, "",
                 "platform_probe: ended by an uncaught exception: probe failure in a command"}),
    [](const testing::TestParamInfo<ExitCase> &info) {
        std::string name = info.param.mode;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

}  // namespace
