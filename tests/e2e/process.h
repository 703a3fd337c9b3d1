// Child processes for tests: start a program with changes to its environment, wait for it
// with a deadline, read what it wrote. A child still running at destruction is killed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct EnvChange {
    std::string name;
    std::optional<std::string> value;  // nullopt: remove the variable
};

struct ExitStatus {
    bool exited = false;  // ended by exit(); otherwise by a signal
    int code = 0;         // the exit code, or the signal number
};

class Process {
public:
    // Starts argv[0] (a path) with the environment of this process plus the changes. Its
    // stdout and stderr go to files read by Stdout() and Stderr(). A passedFd >= 0 is given to
    // the child as its descriptor 3.
    explicit Process(const std::vector<std::string> &argv, const std::vector<EnvChange> &env = {},
                     int passedFd = -1);
    Process(const Process &) = delete;
    Process &operator=(const Process &) = delete;
    ~Process();

    pid_t pid() const { return pid_; }
    bool Running();
    // The status once the child has ended, or nullopt when it is still running at the deadline.
    std::optional<ExitStatus> WaitFor(std::chrono::milliseconds timeout);
    void Kill();

    std::string Stdout() const;
    std::string Stderr() const;

private:
    bool Reap(int flags);

    pid_t pid_ = -1;
    std::optional<ExitStatus> status_;
    std::string outPath_;
    std::string errPath_;
};

// Runs a program to its end; a child still running at the deadline is killed and reported as
// ended by SIGKILL.
struct RunResult {
    ExitStatus status;
    std::string out;
    std::string err;
};
RunResult RunProcess(const std::vector<std::string> &argv, const std::vector<EnvChange> &env,
                     std::chrono::milliseconds timeout);

// The bytes of a file; empty when it cannot be read.
std::string ReadWholeFile(const std::string &path);

// Calls poll until it returns true or the deadline passes; returns its last answer.
template <typename Poll>
bool WaitUntil(std::chrono::milliseconds timeout, Poll &&poll,
               std::chrono::milliseconds interval = std::chrono::milliseconds(20));

#include "tests/e2e/process.inl"
