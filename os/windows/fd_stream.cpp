#include "os/fd_stream.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr size_t kBufferSize = 1 << 16;

}  // namespace

// The C runtime's own stream over a duplicate of the descriptor, in binary mode so that lines
// end in "\n" alone as on every other system; closing it leaves fd open.
FdStream::FdStream(int fd) : fd_(fd) {
    const int duplicate = _dup(fd_);
    if (duplicate >= 0) {
        _setmode(duplicate, _O_BINARY);
        file_ = _fdopen(duplicate, "wb");
        if (file_ == nullptr)
            _close(duplicate);
    }
    if (file_ == nullptr)
        error_ = errno != 0 ? errno : EBADF;
    else
        std::setvbuf(file_, nullptr, _IOFBF, kBufferSize);
}

ErrorOr<void> FdStream::Finish() {
    if (file_ != nullptr) {
        errno = 0;
        const bool failed = std::ferror(file_) != 0;
        if ((std::fclose(file_) != 0 || failed) && error_ == 0)
            error_ = errno != 0 ? errno : EIO;
    }
    file_ = nullptr;
    if (error_ != 0)
        return Error(std::strerror(error_));
    return {};
}
