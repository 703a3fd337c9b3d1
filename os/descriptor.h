// Writing to open file descriptors, and what the standard streams are connected to.
#pragma once

#include <cstdint>
#include <span>

#include "base/error_or.h"

// Writes every byte onto fd, going on after interruptions and short writes. The error is the
// system's reason of the first failure ("No space left on device").
ErrorOr<void> WriteAll(int fd, std::span<const uint8_t> bytes);

// Takes each standard descriptor that the process was started without (closed, as `>&-` leaves
// it) with one that cannot be written: no file opened later lands on it, and writing to that
// stream fails as it would have ("Bad file descriptor"), instead of going into the file.
void HoldClosedStandardDescriptors();

// Whether standard error is a terminal, where progress is worth showing.
bool StandardErrorIsTerminal();
// Whether fd is a terminal (a console on Windows), which shows bytes as text.
bool IsTerminal(int fd);
