// A buffered stdio stream over a file descriptor that it leaves open, keeping the system's
// reason of its first failed write, where stdio keeps only a flag.
#pragma once

#include <cstdio>
#include <string>

#include "base/error_or.h"

class FdStream {
public:
    explicit FdStream(int fd);
    FdStream(const FdStream &) = delete;
    FdStream &operator=(const FdStream &) = delete;
    ~FdStream() {
        if (file_ != nullptr)
            std::fclose(file_);
    }

    // The stream to write to; null when it could not be made (Finish then says why).
    std::FILE *file() const { return file_; }
    // Writes out what is buffered and closes the stream. The error is the reason of the first
    // failure.
    ErrorOr<void> Finish();

private:
    static ssize_t Write(void *cookie, const char *data, size_t size);

    int fd_;
    int error_ = 0;
    std::FILE *file_ = nullptr;
};
