// Runs the real egg-render binary as a user would, in a folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

struct Result {
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string ReadAll(const std::filesystem::path &path);

// Runs egg-render in dir with the given arguments, collecting its output through files.
Result Run(const std::vector<std::string> &args, const std::filesystem::path &dir);

// Runs egg-render with its standard error on a terminal and returns what the terminal shows.
std::string RunOnTerminal(const std::vector<std::string> &args);

// A test with an empty folder of its own, removed afterwards.
class EggRender : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    Result Run(const std::vector<std::string> &args) { return ::Run(args, dir_); }
    // The names in the folder.
    std::vector<std::string> Files() const;

    std::filesystem::path dir_;
};
