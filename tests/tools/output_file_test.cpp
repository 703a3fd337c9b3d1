// The output file's temporaries, both kinds: put in place whole, dropped when not committed,
// and gone when a signal ends the process before the commit.
#include "tools/output_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

using Temporary = OutputFile::Temporary;

// Gives each test a folder holding just old.txt, with the text "old" and mode 0604, and runs it
// once for each kind of temporary.
class OutputFileTest : public testing::TestWithParam<Temporary> {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("egg-output-file-test-" + std::to_string(getpid()));
        // Clears what an earlier process with the same id may have left.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::ofstream(dir_ / "old.txt") << "old";
        // An unusual mode, set explicitly so the umask has no say: a new file would hardly get it
        // by default, so finding it after a commit shows it was carried over.
        fs::permissions(dir_ / "old.txt", fs::perms(0604));
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A missing file reads as an empty string, the same as an empty one; Files() tells them apart.
    std::string Read(const std::string &name) const {
        std::ifstream in(dir_ / name);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(dir_))
            names.push_back(entry.path().filename());
        // Directory order is unspecified, and the tests compare whole lists.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Opens old.txt and writes "new" to it, not yet committed.
    void OpenAndWrite(OutputFile &file) const {
        ASSERT_EQ(file.Open(dir_ / "old.txt", GetParam()), "");
        ASSERT_EQ(write(file.fd(), "new", 3), 3);
    }

    fs::path dir_;
};

TEST_P(OutputFileTest, ACommitPutsTheWholeFileInPlaceWithTheOldMode) {
    OutputFile file;
    OpenAndWrite(file);
    // The new text is already written, but must not show under the final name before Commit.
    EXPECT_EQ(Read("old.txt"), "old");
    EXPECT_EQ(file.Commit(), "");
    EXPECT_EQ(Read("old.txt"), "new");
    EXPECT_EQ(fs::status(dir_ / "old.txt").permissions(), fs::perms(0604));
    EXPECT_EQ(Files(), std::vector<std::string>{"old.txt"});
}

TEST_P(OutputFileTest, WhatIsNotCommittedLeavesNoTrace) {
    {
        // The inner scope destroys the file uncommitted before the folder is checked.
        OutputFile file;
        OpenAndWrite(file);
    }
    EXPECT_EQ(Read("old.txt"), "old");
    EXPECT_EQ(Files(), std::vector<std::string>{"old.txt"});
}

TEST_P(OutputFileTest, ASignalBeforeTheCommitLeavesOnlyTheOldFile) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        // The block runs in a child process, which the signal must really kill: a normal exit
        // fails the check. No destructor runs on that path, so the cleanup cannot rely on one.
        EXPECT_EXIT(
            {
                OutputFile file;
                OpenAndWrite(file);
                raise(signal);
            },
            testing::KilledBySignal(signal), "")
            << strsignal(signal);
        EXPECT_EQ(Read("old.txt"), "old");
        EXPECT_EQ(Files(), std::vector<std::string>{"old.txt"});
    }
}

INSTANTIATE_TEST_SUITE_P(Temporaries, OutputFileTest,
                         testing::Values(Temporary::kUnnamedWherePossible, Temporary::kNamed),
                         [](const auto &info) {
                             return info.param == Temporary::kNamed ? "Named" : "Unnamed";
                         });

}  // namespace
