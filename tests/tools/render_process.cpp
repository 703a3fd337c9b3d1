/*
 * Runs the egg-render binary as a child process and hands back what it printed. Run sends both
 * output streams to files in the given folder, waits for the exit, then reads and deletes them;
 * RunOnTerminal puts standard error on a pseudo-terminal and reads it until the child's side
 * closes. Both take their argv from a CommandLine, which must outlive the launch.
 */
#include "tests/tools/render_process.h"

#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

extern char **environ;

namespace fs = std::filesystem;

namespace {

// egg-render's path and the arguments, as a null-terminated argv.
class CommandLine {
public:
    explicit CommandLine(const std::vector<std::string> &args) : words_{EGG_RENDER} {
        words_.insert(words_.end(), args.begin(), args.end());
        // Pointers are taken only once words_ is complete, since growing the vector may move the
        // strings and their characters.
        for (std::string &word : words_)
            pointers_.push_back(word.data());
        pointers_.push_back(nullptr);
    }
    char **argv() { return pointers_.data(); }

private:
    std::vector<std::string> words_;
    std::vector<char *> pointers_;
};

}  // namespace

std::string ReadAll(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs egg-render in dir with the given arguments, collecting its output through files.
Result Run(const std::vector<std::string> &args, const fs::path &dir) {
    const fs::path outPath = dir / ".stdout", errPath = dir / ".stderr";
    CommandLine command(args);
    char **argv = command.argv();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // Actions run in order, so the output files are opened before the folder changes. The program
    // is started after it, so a relative egg-render path would be looked up in dir.
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid = 0;
    Result result;
    // If the launch fails, exitCode stays -1.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // Death by a signal is reported as shells do: SIGTERM, 15, gives 143.
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = ReadAll(outPath);
    result.err = ReadAll(errPath);
    // Removed so that Files() lists only what the test and egg-render made.
    fs::remove(outPath);
    fs::remove(errPath);
    return result;
}

std::string RunOnTerminal(const std::vector<std::string> &args) {
    CommandLine command(args);
    char **argv = command.argv();
    int terminal = -1;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
        // Keep the terminal for standard error only.
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, STDOUT_FILENO);
        execv(argv[0], argv);
        // Reached only if execv fails; _exit skips the exit handlers and buffered output copied
        // from the test process.
        _exit(127);
    }
    std::string shown;
    char buffer[4096];
    // Drained before waitpid, as a child blocked on a full terminal would never exit. On Linux the
    // read fails once the child's side is closed, which ends the loop like an end of file.
    for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;)
        shown.append(buffer, size_t(n));
    close(terminal);
    waitpid(pid, nullptr, 0);
    return shown;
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

// The names come in directory order, which is unspecified.
std::vector<std::string> EggRender::Files() const {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir_))
        names.push_back(entry.path().filename());
    return names;
}
