#include "os/descriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

ErrorOr<void> WriteAll(int fd, std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes nothing would never end; the system calls it an I/O error.
        if (n <= 0)
            return Error(std::strerror(n < 0 ? errno : EIO));
        done += size_t(n);
    }
    return {};
}

bool StandardErrorIsTerminal() {
    return IsTerminal(STDERR_FILENO);
}

bool IsTerminal(int fd) {
    return isatty(fd) != 0;
}

void HoldClosedStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
#ifdef O_PATH
        const int taken = open("/", O_PATH | O_CLOEXEC);
#else
        const int taken = open("/", O_RDONLY | O_CLOEXEC);
#endif
        // The lowest free number is fd itself, the ones below being open.
        if (taken >= 0 && taken != fd)
            close(taken);
    }
}
