// egg-render run as a user runs it, in a private folder, for the tests of its outputs.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

struct Result {
    int exitCode = -1;  // 128 + the signal for a run that a signal ended
    std::string out;
    std::string err;
};

std::string ReadAll(const fs::path &path);

// The egg-render that the tests run: the build's own, or the one EGG_RENDER_UNDER_TEST names
// (an older build, to see which of the tests it fails).
const char *RenderBinary();

// Sees the names that arrive in a folder, made or renamed there (a file put in place), from its
// making on.
class ArrivalWatch {
public:
    explicit ArrivalWatch(const fs::path &dir);
    ~ArrivalWatch();
    ArrivalWatch(const ArrivalWatch &) = delete;
    ArrivalWatch &operator=(const ArrivalWatch &) = delete;

    // Waits until count names that match pattern (as fnmatch reads it) have arrived in all;
    // false when pid ends or a minute goes by first.
    bool WaitFor(size_t count, const char *pattern, pid_t pid);

private:
    int fd_ = -1;
    size_t arrived_ = 0;
    std::string pattern_;
};

// egg-render's path and the arguments, as a null-terminated argv.
class CommandLine {
public:
    explicit CommandLine(const std::vector<std::string> &args);
    char **argv() { return pointers_.data(); }

private:
    std::vector<std::string> words_;
    std::vector<char *> pointers_;
};

// Starts egg-render in dir, its standard output and error going to files there.
pid_t StartRender(const std::vector<std::string> &args, const fs::path &dir);
// Waits for the child until it ends, or kills it after a minute: no run may hang a test.
int WaitForRender(pid_t pid);
// Runs egg-render in dir to its end and collects what it wrote.
Result Run(const std::vector<std::string> &args, const fs::path &dir);

// The size of a deleted file that pid holds open (an unnamed temporary), or -1.
off_t TemporarySize(pid_t pid);

// Reaps the run pid, having sent it signal once its temporary held bytes (once it writes the
// file); returns whether the signal was sent, and puts how the run ended in exitCode.
bool SignalOnceWriting(pid_t pid, int signal, int *exitCode = nullptr);

// Runs a shell command and returns what it wrote on standard output; *status gets how it
// ended, as pclose tells it.
std::string ReadCommandOutput(const std::string &command, int *status = nullptr);

// Runs egg-render with its standard error on a terminal and returns what the terminal shows.
std::string RunOnTerminal(const std::vector<std::string> &args);
// Runs egg-render with standard error, or both streams, on a terminal; out is what the
// terminal shows, err stays empty.
enum class OnTheTerminal { kStandardError, kBothStreams };
Result RunOnTerminal(const std::vector<std::string> &args, OnTheTerminal streams);

// A fresh folder for each test, removed after it.
class EggRender : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    Result Run(const std::vector<std::string> &args) { return ::Run(args, dir_); }
    // The names in the folder, sorted, without the runs' own output files.
    std::vector<std::string> Files() const;

    fs::path dir_;
};
