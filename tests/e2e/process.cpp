/*
 * Runs a child program with its output captured in two temporary files, and keeps its exit status
 * once collected. The constructor prepares arguments and environment, forks and executes; waiting,
 * polling and killing all go through Reap, which fills the shared status_. RunProcess wraps that
 * life cycle in one call with a deadline.
 */
#include "tests/e2e/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

extern char **environ;

namespace {

std::string MakeTempFile(const char *tag) {
    // mkstemp overwrites the six X characters in place, so the path must be a writable string.
    std::string path = std::string("/tmp/egg-test-") + tag + "-XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0) {
        throw std::runtime_error("mkstemp: " + std::string(std::strerror(errno)));
    }
    close(fd);
    return path;
}

std::vector<std::string> MergedEnvironment(const std::vector<EnvChange> &changes) {
    std::map<std::string, std::string> merged;
    for (char **entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        // Splitting at the first equals sign keeps later ones in the value: "A=b=c" gives the name
        // "A" and the value "b=c".
        const size_t equals = text.find('=');
        if (equals != std::string::npos) {
            merged[text.substr(0, equals)] = text.substr(equals + 1);
        }
    }
    for (const EnvChange &change : changes) {
        if (change.value) {
            merged[change.name] = *change.value;
        } else {
            merged.erase(change.name);
        }
    }
    std::vector<std::string> result;
    for (const auto &[name, value] : merged) {
        result.push_back(name + "=" + value);
    }
    return result;
}

// The pointers refer into the given strings, which must outlive them unchanged; execve needs the
// closing null.
std::vector<char *> Pointers(std::vector<std::string> &strings) {
    std::vector<char *> pointers;
    for (std::string &s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

std::string ReadWholeFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

Process::Process(const std::vector<std::string> &argv, const std::vector<EnvChange> &env,
                 int passedFd)
    : outPath_(MakeTempFile("out")), errPath_(MakeTempFile("err")) {
    // Everything that allocates happens before the fork, because the child may not allocate
    // safely.
    std::vector<std::string> args = argv;
    std::vector<std::string> environment = MergedEnvironment(env);
    std::vector<char *> argPointers = Pointers(args);
    std::vector<char *> envPointers = Pointers(environment);
    // Close-on-exec drops these descriptors in the new program, while the dup2 copies stay open.
    const int out = open(outPath_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    const int err = open(errPath_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    pid_ = fork();
    if (pid_ == 0) {
        // Only async-signal-safe calls from here on.
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        const int devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, STDIN_FILENO);
        // This comes last because out or err may itself be descriptor 3, and has been copied by
        // now.
        if (passedFd >= 0) {
            dup2(passedFd, 3);
        }
        execve(argPointers[0], argPointers.data(), envPointers.data());
        // Reached only when execve fails; _exit skips the exit handlers and buffers inherited from
        // the parent.
        _exit(127);
    }
    close(out);
    close(err);
    if (pid_ < 0) {
        throw std::runtime_error("fork: " + std::string(std::strerror(errno)));
    }
}

Process::~Process() {
    Kill();
    unlink(outPath_.c_str());
    unlink(errPath_.c_str());
}

// A child can be collected only once, so the first result is kept and later calls return at once.
// With WNOHANG, waitpid gives 0 for a running child, hence false.
bool Process::Reap(int flags) {
    if (status_) {
        return true;
    }
    int raw = 0;
    const pid_t done = waitpid(pid_, &raw, flags);
    if (done != pid_) {
        return false;
    }
    status_ = WIFEXITED(raw) ? ExitStatus{true, WEXITSTATUS(raw)}
                             : ExitStatus{false, WIFSIGNALED(raw) ? WTERMSIG(raw) : 0};
    return true;
}

bool Process::Running() {
    return !Reap(WNOHANG);
}

std::optional<ExitStatus> Process::WaitFor(std::chrono::milliseconds timeout) {
    WaitUntil(
        timeout, [this] { return Reap(WNOHANG); }, std::chrono::milliseconds(5));
    return status_;
}

void Process::Kill() {
    // Reaping first avoids signalling a child that has already ended; the blocking Reap(0) then
    // leaves no zombie.
    if (pid_ > 0 && !Reap(WNOHANG)) {
        kill(pid_, SIGKILL);
        Reap(0);
    }
}

std::string Process::Stdout() const {
    return ReadWholeFile(outPath_);
}
std::string Process::Stderr() const {
    return ReadWholeFile(errPath_);
}

RunResult RunProcess(const std::vector<std::string> &argv, const std::vector<EnvChange> &env,
                     std::chrono::milliseconds timeout) {
    Process process(argv, env);
    std::optional<ExitStatus> status = process.WaitFor(timeout);
    if (!status) {
        process.Kill();
        status = ExitStatus{false, SIGKILL};
    }
    // The output is copied into the result before the destructor unlinks the files.
    return {*status, process.Stdout(), process.Stderr()};
}
