/*
 * Puts stdio's buffering over a descriptor: stdio hands its buffered bytes to Write, which keeps
 * the first failure in error_ for Finish to report.
 */
#include "os/fd_stream.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr size_t kBufferSize = 1 << 16;

}  // namespace

FdStream::FdStream(int fd) : fd_(fd) {
    // With no close function here, fclose flushes but leaves fd_ open.
    const cookie_io_functions_t functions{nullptr, &FdStream::Write, nullptr, nullptr};
    file_ = fopencookie(this, "w", functions);
    if (file_ == nullptr)
        error_ = errno;
    else
        std::setvbuf(file_, nullptr, _IOFBF, kBufferSize);
}

ErrorOr<void> FdStream::Finish() {
    // fclose flushes the last bytes through Write, which may set error_ during this call, so
    // error_ is tested after it.
    if (file_ != nullptr && std::fclose(file_) != 0 && error_ == 0)
        error_ = errno != 0 ? errno : EIO;
    // fclose ends the stream even when it fails; the destructor must not close it again.
    file_ = nullptr;
    if (error_ != 0)
        return Error(std::strerror(error_));
    return {};
}

ssize_t FdStream::Write(void *cookie, const char *data, size_t size) {
    auto *stream = static_cast<FdStream *>(cookie);
    // Once a write has failed, later buffers are refused, so none lands after a gap.
    if (stream->error_ != 0)
        return -1;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(stream->fd_, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            stream->error_ = n < 0 ? errno : EIO;
            return -1;
        }
        done += size_t(n);
    }
    return ssize_t(size);
}
