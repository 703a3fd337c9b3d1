// egg's command line where standard output cannot be written: the help and the version then
// end in a failure that says so, never in success.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "programs/egg/options.h"

namespace {

// Puts fd onto another file for the test's lifetime, then back.
class Redirected {
public:
    Redirected(int fd, int onto) : fd_(fd), saved_(dup(fd)) { dup2(onto, fd); }
    ~Redirected() {
        dup2(saved_, fd_);
        close(saved_);
    }

private:
    int fd_;
    int saved_;
};

TEST(EggCommandLine, HelpOrVersionOntoAFullDiskFails) {
    for (const char *option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
        const int err = memfd_create("stderr", MFD_CLOEXEC);
        ASSERT_GE(full, 0);
        ASSERT_GE(err, 0);
        std::optional<int> exitCode;
        {
            std::fflush(stdout);
            std::fflush(stderr);
            Redirected out(STDOUT_FILENO, full), error(STDERR_FILENO, err);
            EggSettingsRecord settings;
            exitCode = ReadEggCommandLine({option}, settings);
            std::fflush(stdout);
            std::fflush(stderr);
        }
        std::clearerr(stdout);
        std::string said(size_t(lseek(err, 0, SEEK_END)), '\0');
        ASSERT_EQ(pread(err, said.data(), said.size(), 0), ssize_t(said.size()));
        close(full);
        close(err);
        EXPECT_EQ(exitCode, 2);
        EXPECT_EQ(said, "egg: cannot write standard output: No space left on device\n");
    }
}

}  // namespace
