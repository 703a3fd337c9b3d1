/*
 * Starts egg-render as a child process, follows it while it works and turns its end into an exit
 * code and text. A run goes through StartRender, which sends its streams to two files, then
 * WaitForRender, which reaps it; Run joins both and reads the files back. ArrivalWatch and
 * TemporarySize look at a run from outside, through folder events and /proc, so a test can act in
 * the middle of it. The pid is the only link between these steps, and it must be reaped just once.
 */
#include "tests/programs/render_run.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char **environ;

namespace {

const char *const kOutName = ".stdout";
const char *const kErrName = ".stderr";

}  // namespace

std::string ReadAll(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const char *RenderBinary() {
    // A variable set to an empty string counts as unset.
    const char *chosen = std::getenv("EGG_RENDER_UNDER_TEST");
    return chosen != nullptr && *chosen != '\0' ? chosen : EGG_RENDER;
}

ArrivalWatch::ArrivalWatch(const fs::path &dir) : fd_(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    EXPECT_GE(fd_, 0);
    EXPECT_GE(inotify_add_watch(fd_, dir.c_str(), IN_MOVED_TO | IN_CREATE), 0) << dir;
}

ArrivalWatch::~ArrivalWatch() {
    if (fd_ >= 0)
        close(fd_);
}

bool ArrivalWatch::WaitFor(size_t count, const char *pattern, pid_t pid) {
    // The count carries over between calls with the same pattern: after WaitFor(1, "*.png"),
    // WaitFor(3, "*.png") needs only two more. A new pattern starts from zero, and names already
    // read under the old one are not looked at again.
    if (pattern_ != pattern)
        arrived_ = 0;
    pattern_ = pattern;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    alignas(inotify_event) char buffer[65536];
    while (arrived_ < count) {
        pollfd ready{fd_, POLLIN, 0};
        // The one-millisecond timeout is also the pause between two looks at the child and the
        // clock.
        if (poll(&ready, 1, 1) > 0) {
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->len > 0 && fnmatch(pattern, event->name, 0) == 0)
                    ++arrived_;
                // Records vary in length: len counts the name with its padding and is 0 for an
                // event without a name.
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
            continue;
        }
        // WNOWAIT leaves an ended child to be reaped by WaitForRender. With WNOHANG the call also
        // succeeds while the child runs, so si_pid, zeroed beforehand, tells the two apart.
        siginfo_t ended{};
        if (std::chrono::steady_clock::now() > deadline ||
            waitid(P_PID, id_t(pid), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 || ended.si_pid != 0)
            return false;
    }
    return true;
}

CommandLine::CommandLine(const std::vector<std::string> &args) : words_{RenderBinary()} {
    words_.insert(words_.end(), args.begin(), args.end());
    // Pointers are taken only once all words are in place: a growing vector moves its strings, and
    // a short string's characters move with it.
    for (std::string &word : words_)
        pointers_.push_back(word.data());
    pointers_.push_back(nullptr);
}

pid_t StartRender(const std::vector<std::string> &args, const fs::path &dir) {
    CommandLine command(args);
    char **argv = command.argv();
    const fs::path outPath = dir / kOutName, errPath = dir / kErrName;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // Actions run in the order added. The change of folder comes last, so a relative dir still
    // names the output files from the caller's folder.
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int WaitForRender(pid_t pid) {
    if (pid < 0)
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "egg-render still ran after a minute; killed";
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A run ended by SIGKILL, signal 9, gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string ReadCommandOutput(const std::string &command, int *status) {
    std::FILE *pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr) << command;
    std::string bytes;
    if (pipe == nullptr)
        return bytes;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        bytes.append(buffer, n);
    // This is the raw wait status, not the exit code: a command that exits with 1 gives 256.
    const int ended = pclose(pipe);
    if (status != nullptr)
        *status = ended;
    return bytes;
}

Result Run(const std::vector<std::string> &args, const fs::path &dir) {
    Result result;
    result.exitCode = WaitForRender(StartRender(args, dir));
    result.out = ReadAll(dir / kOutName);
    result.err = ReadAll(dir / kErrName);
    // The streams' files have fixed names, so two runs at once in one folder would share them.
    fs::remove(dir / kOutName);
    fs::remove(dir / kErrName);
    return result;
}

Result RunOnTerminal(const std::vector<std::string> &args, OnTheTerminal streams) {
    CommandLine command(args);
    char **argv = command.argv();
    int terminal = -1;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
        if (streams == OnTheTerminal::kStandardError) {
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, STDOUT_FILENO);
        }
        execv(argv[0], argv);
        _exit(127);
    }
    Result result;
    char buffer[4096];
    // Reading comes before waiting, as a child that fills the terminal's buffer blocks until
    // someone reads. On Linux the read fails once the child's side is closed, which ends the loop.
    for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;)
        result.out.append(buffer, size_t(n));
    close(terminal);
    result.exitCode = WaitForRender(pid);
    return result;
}

std::string RunOnTerminal(const std::vector<std::string> &args) {
    return RunOnTerminal(args, OnTheTerminal::kStandardError).out;
}

off_t TemporarySize(pid_t pid) {
    std::error_code error;
    for (const auto &entry :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        std::error_code linkError;
        const std::string target = fs::read_symlink(entry.path(), linkError);
        // /proc marks the link of an open file without a name with this suffix. The stat below
        // still reaches that file through the descriptor's entry.
        if (linkError || target.find(" (deleted)") == std::string::npos)
            continue;
        struct stat status {};
        if (stat(entry.path().c_str(), &status) == 0)
            return status.st_size;
    }
    return -1;
}

bool SignalOnceWriting(pid_t pid, int signal, int *exitCode) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // The run ended before it could be signalled. It is reaped here, so the caller must not
        // wait for it again.
        if (waitpid(pid, &status, WNOHANG) != 0) {
            if (exitCode != nullptr)
                *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return false;
        }
        // Both -1, no temporary yet, and 0, one still empty, mean keep waiting. The child is not
        // reaped yet, so the pid is still its own even if it has just ended.
        if (TemporarySize(pid) > 0) {
            kill(pid, signal);
            const int code = WaitForRender(pid);
            if (exitCode != nullptr)
                *exitCode = code;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    ADD_FAILURE() << "egg-render wrote nothing for a minute; killed";
    kill(pid, SIGKILL);
    WaitForRender(pid);
    return false;
}

void EggRender::SetUp() {
    dir_ =
        fs::temp_directory_path() / ("egg-render-test-" + std::to_string(getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
}

void EggRender::TearDown() {
    fs::remove_all(dir_);
}

std::vector<std::string> EggRender::Files() const {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir_)) {
        const std::string name = entry.path().filename();
        if (name != kOutName && name != kErrName)
            names.push_back(name);
    }
    // A directory iterator gives names in no set order.
    std::sort(names.begin(), names.end());
    return names;
}
