/*
 * Runs a program in a forked child on a new pseudo-terminal and gathers its raw output until a
 * read fails or the deadline passes. The child is then reaped for its status. Decoding waits until
 * all bytes are in, so a control sequence split between two reads is still recognised whole.
 */
#include "tests/e2e/terminal_run.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>

std::string ShownOnTerminal(const std::string &bytes) {
    std::string shown;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\x1b' || i + 1 >= bytes.size() || bytes[i + 1] != '[') {
            if (bytes[i] != '\r')
                shown += bytes[i];
            continue;
        }
        size_t end = i + 2;
        while (end < bytes.size() && !std::isalpha(static_cast<unsigned char>(bytes[end])))
            ++end;
        // "ESC[5C" adds five blanks and "ESC[C", with no count, adds one.
        if (end < bytes.size() && bytes[end] == 'C') {
            const std::string count = bytes.substr(i + 2, end - i - 2);
            shown.append(count.empty() ? 1 : std::stoul(count), ' ');
        }
        // Stops on the final letter, which the loop's ++i then skips; an unfinished sequence ends
        // the loop.
        i = end;
    }
    return shown;
}

TerminalRun RunOnTerminal(const std::vector<std::string> &argv, const std::vector<EnvChange> &env,
                          std::chrono::milliseconds timeout) {
    int terminal = -1;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    // A failed fork gives the same status as a run killed at the deadline.
    if (pid < 0)
        return {{false, SIGKILL}, ""};
    if (pid == 0) {
        for (const EnvChange &change : env) {
            if (change.value)
                setenv(change.name.c_str(), change.value->c_str(), 1);
            else
                unsetenv(change.name.c_str());
        }
        std::vector<char *> args;
        for (const std::string &arg : argv)
            args.push_back(const_cast<char *>(arg.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached only if execv fails; _exit keeps the child from running the parent's exit
        // handlers or flushing its copied buffers.
        _exit(127);
    }
    std::string bytes;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            break;
        }
        pollfd readable{terminal, POLLIN, 0};
        // Waits at most 100 ms, so a silent program still meets the deadline check.
        if (poll(&readable, 1, 100) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = read(terminal, buffer, sizeof buffer);
        if (n <= 0)
            break;  // EIO once the last program on the terminal has closed it
        bytes.append(buffer, size_t(n));
    }
    close(terminal);
    int status = 0;
    waitpid(pid, &status, 0);
    TerminalRun run;
    run.status = WIFEXITED(status) ? ExitStatus{true, WEXITSTATUS(status)}
                                   : ExitStatus{false, WTERMSIG(status)};
    run.shown = ShownOnTerminal(bytes);
    return run;
}
