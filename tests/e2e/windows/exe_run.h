// What the tests of egg-render.exe under Wine share: the environment its runs get, how a run
// that went wrong is told, and a fresh folder for each test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/process.h"

inline std::vector<EnvChange> WineEnvironment() {
    return {{"WINEPREFIX", EGG_WINE_PREFIX},
            {"WINEDEBUG", "-all"},
            {"WINEDLLOVERRIDES", "mscoree,mshtml="},
            // egg-render.exe draws no window: no run may reach for a display.
            {"DISPLAY", std::nullopt},
            {"WAYLAND_DISPLAY", std::nullopt}};
}

inline std::string Describe(const RunResult &run) {
    return "exit " + std::to_string(run.status.code) + (run.status.exited ? "" : " (signal)") +
           ", stderr: " + run.err;
}

// A folder of the system's temporary folder for each test, named after it, removed after it.
class ExeFolderTest : public testing::Test {
protected:
    explicit ExeFolderTest(const char *prefix) : prefix_(prefix) {}
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(EGG_RENDER_EXE)) << EGG_RENDER_EXE << " was not built";
        dir_ = std::filesystem::temp_directory_path() /
               (prefix_ + std::to_string(getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path dir_;

private:
    std::string prefix_;
};
