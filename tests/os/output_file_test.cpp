// The output file's temporaries, both kinds: put in place whole, dropped when not committed,
// and gone when a signal ends the process before the commit.
#include "os/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "tests/support/failure_text.h"

namespace {

namespace fs = std::filesystem;

using Temporary = OutputFile::Temporary;

class OutputFileTest : public testing::TestWithParam<Temporary> {
protected:
    void SetUp() override {
        // Each test of this fixture in one process gets the same folder name, so the folder is
        // emptied before it is filled anew.
        dir_ = fs::temp_directory_path() / ("egg-output-file-test-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::ofstream(dir_ / "old.txt") << "old";
        // A new file would hardly get the mode 0604 by default, so finding it after a commit shows
        // that it was carried over.
        fs::permissions(dir_ / "old.txt", fs::perms(0604));
    }
    void TearDown() override { fs::remove_all(dir_); }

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
        // A directory is listed in no set order, so the names are sorted before a test compares
        // them.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Opens old.txt and writes "new" to it, not yet committed.
    void OpenAndWrite(OutputFile &file) const {
        ASSERT_EQ(FailureOf(file.Open(dir_ / "old.txt", GetParam())), "");
        // Goes straight to the descriptor with no buffer in between, so the bytes have been
        // written before a test commits, drops or interrupts the file.
        ASSERT_EQ(write(file.fd(), "new", 3), 3);
    }

    fs::path dir_;
};

TEST_P(OutputFileTest, ACommitPutsTheWholeFileInPlaceWithTheOldMode) {
    OutputFile file;
    OpenAndWrite(file);
    EXPECT_EQ(Read("old.txt"), "old");
    EXPECT_EQ(FailureOf(file.Commit()), "");
    EXPECT_EQ(Read("old.txt"), "new");
    EXPECT_EQ(fs::status(dir_ / "old.txt").permissions(), fs::perms(0604));
    EXPECT_EQ(Files(), std::vector<std::string>{"old.txt"});
}

TEST_P(OutputFileTest, WhatIsNotCommittedLeavesNoTrace) {
    {
        // The inner block ends the OutputFile's life without a Commit, so its destructor has run
        // before the folder is looked at.
        OutputFile file;
        OpenAndWrite(file);
    }
    EXPECT_EQ(Read("old.txt"), "old");
    EXPECT_EQ(Files(), std::vector<std::string>{"old.txt"});
}

TEST_P(OutputFileTest, ASignalBeforeTheCommitLeavesOnlyTheOldFile) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        // The statement runs in a child process that must die of the signal itself, not exit with
        // a code. No destructor runs on that path, so a named temporary has to be removed by other
        // means.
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

// A window that opens a FIFO no one reads must not wait for a reader: it fails at once. A
// reader that is there gets the bytes, written as to any FIFO.
TEST(OutputFileFifo, OpenedWithoutWaitingNeedsAReaderThere) {
    const fs::path fifo =
        fs::temp_directory_path() / ("egg-output-file-fifo-" + std::to_string(getpid()));
    fs::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    OutputFile file;
    // Opened on another thread, so that a call that does wait can be timed and released.
    auto opened = std::async(std::launch::async, [&] {
        return FailureOf(
            file.Open(fifo, Temporary::kUnnamedWherePossible, OutputFile::Waiting::kNever));
    });
    if (opened.wait_for(std::chrono::minutes(1)) == std::future_status::timeout) {
        // Lets the waiting open return, so that the test fails instead of hanging.
        const int late = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        opened.wait();
        close(late);
        ADD_FAILURE() << "the open waited for a reader";
    }
    // The system's text for ENXIO, which a non-blocking open for writing gives on a FIFO without a
    // reader.
    EXPECT_EQ(opened.get(), "No such device or address");

    // Has to be there before the second Open. Without O_NONBLOCK this open would itself wait for a
    // writer.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    // The same OutputFile is opened again, so a failed Open must leave it usable.
    ASSERT_EQ(
        FailureOf(file.Open(fifo, Temporary::kUnnamedWherePossible, OutputFile::Waiting::kNever)),
        "");
    // A descriptor left non-blocking would make a write fail with EAGAIN when the FIFO is full.
    EXPECT_EQ(fcntl(file.fd(), F_GETFL) & O_NONBLOCK, 0) << "the writes wait as usual";
    EXPECT_EQ(write(file.fd(), "new", 3), 3);
    EXPECT_EQ(FailureOf(file.Commit()), "");
    char bytes[8] = {};
    EXPECT_EQ(read(reader, bytes, sizeof bytes), 3);
    EXPECT_STREQ(bytes, "new");
    close(reader);
    // A commit that renamed a temporary over the path would leave a regular file here.
    EXPECT_TRUE(fs::is_fifo(fifo));
    fs::remove(fifo);
}

}  // namespace
