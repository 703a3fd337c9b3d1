// A file that the programs write, by one rule for every kind of path. A regular file, new or
// existing, also one reached through symlinks, is written to a temporary in its folder and put
// in place whole at the end, with an existing file's mode and owner: a failure or a signal at
// any moment leaves the old file whole and no temporary behind, and the links stay links.
// Anything else (a device, a FIFO, a terminal, "-" for standard output, a path into /proc such
// as /dev/stdout) is written in place and never unlinked, renamed or replaced.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/error_or.h"

struct stat;

// The file that an output writes, alike for every path that reaches it: an existing file or
// node itself, or for a new file its folder and name.
struct OutputDestination {
    uint64_t device = 0;  // the file system
    uint64_t inode = 0;   // the file in it
    std::string name;     // a new file's name in the folder device:inode; empty otherwise
    bool operator==(const OutputDestination &) const = default;
};

class OutputFile {
public:
    // How a regular file's temporary is made. An unnamed one (O_TMPFILE) vanishes by itself
    // whatever ends the process; the file systems that lack it get a short-named one, which is
    // removed on failure and on SIGINT, SIGTERM, SIGHUP and SIGPIPE.
    enum class Temporary { kUnnamedWherePossible, kNamed };

    OutputFile() = default;
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;
    ~OutputFile();  // drops what was not committed

    // Whether opening a FIFO waits for its reader, as the shell's redirection does, or fails at
    // once where there is none ("No such device or address"), as a window must, which would
    // freeze while it waits.
    enum class Waiting { kForAReader, kNever };

    // Opens path for writing ("-" is standard output), before anything is written, so that a
    // bad path fails at once. The error is the system's reason.
    ErrorOr<void> Open(const std::string &path,
                       Temporary temporary = Temporary::kUnnamedWherePossible,
                       Waiting waiting = Waiting::kForAReader);
    // Where to write, once opened.
    int fd() const { return fd_; }
    // What the opened path writes, or nullopt when the system cannot tell.
    const std::optional<OutputDestination> &destination() const { return destination_; }
    // What standard output writes, or nullopt when it is closed.
    static std::optional<OutputDestination> StandardOutput();
    // Puts what was written in place. The error is the system's reason.
    ErrorOr<void> Commit();

private:
    enum class Kind { kClosed, kStandardOutput, kInPlace, kUnnamed, kNamed };

    // Opens the temporary of the regular file name_ in folder_, existing (its status) or new.
    ErrorOr<void> OpenRegular(const struct stat *existing, Temporary temporary);
    ErrorOr<void> CommitUnnamed();
    ErrorOr<void> CommitNamed();
    void Release();

    Kind kind_ = Kind::kClosed;
    int fd_ = -1;
    int folder_ = -1;         // the regular file's folder, for the temporary and the rename
    std::string name_;        // the regular file's name in folder_
    std::string temporary_;   // the named temporary's name in folder_
    int slot_ = -1;           // the named temporary's entry for the signal handler
    bool replacing_ = false;  // the temporary replaces an existing file (where that differs)
    std::optional<OutputDestination> destination_;
};
