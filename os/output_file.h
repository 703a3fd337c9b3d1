// A file that the programs write, by one rule for every kind of path. A regular file, new or
// existing, also one reached through symlinks, is written to a temporary in its folder, its
// data made durable, and put in place whole at the end with an existing file's mode, owner and
// access list: a failure or a signal at any moment leaves the old file whole and no temporary
// behind, and the links stay links. A path that names one of the process's own descriptors
// ("-", /dev/stdout, /dev/fd/N) is written through that descriptor; anything else (a device, a
// FIFO, a terminal) is written in place. Neither is ever unlinked, renamed or replaced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/error_or.h"
#include "os/file_system.h"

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
    // How a regular file's temporary is made. An unnamed one vanishes by itself whatever ends
    // the process. A named one is removed on failure and on the signals that end a process; it
    // can be closed before it is finished (see Close), and is what the file systems without
    // unnamed ones get.
    enum class Temporary { kUnnamedWherePossible, kNamed };

    OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;
    ~OutputFile();  // drops what was not put in place

    // Whether opening a FIFO waits for its reader, as the shell's redirection does, or fails at
    // once where there is none ("No such device or address"), as a window must, which would
    // freeze while it waits.
    enum class Waiting { kForAReader, kNever };

    // The name of a named temporary beside target, for what it is ("partial" while it is
    // written, "whole" once it is); a clash costs another call. Without one, a random name.
    using TemporaryNamer = std::string (*)(const std::string &target, const char *what);

    // Opens path for writing ("-" is standard output), before anything is written, so that a
    // bad path fails at once.
    ErrorOr<void> Open(const std::string &path,
                       Temporary temporary = Temporary::kUnnamedWherePossible,
                       Waiting waiting = Waiting::kForAReader, TemporaryNamer namer = nullptr);
    // Whether Open would succeed on path, creating nothing and opening no device or FIFO: for
    // the files of an output that are opened one after another, checked before any is written.
    // destination, when given, gets what the path writes, or nullopt when the system cannot
    // tell.
    static ErrorOr<void> Check(const std::string &path,
                               std::optional<OutputDestination> *destination = nullptr);

    // Where to write, once opened.
    int fd() const;
    // What the opened path writes, or nullopt when the system cannot tell.
    const std::optional<OutputDestination> &destination() const;
    // What standard output writes, or nullopt when it is closed.
    static std::optional<OutputDestination> StandardOutput();

    // Puts what was written in place for good: Finish, Place and SyncFolder in turn.
    ErrorOr<void> Commit();
    // The steps of Commit, for several files put in place together. Finish makes the written
    // file durable, with the mode, owner and access list it is to keep (a device, a FIFO or a
    // terminal needs nothing); files may be finished on several threads at once.
    ErrorOr<void> Finish();
    // Puts the finished file in place, where a signal cannot come between its steps.
    ErrorOr<void> Place();
    // Makes the placing durable; the first call for a folder after files were placed in it
    // does it for all of them.
    ErrorOr<void> SyncFolder();

    // For putting several files in place as one: a regular file's temporary, which a rename
    // puts in place as name() in folder(). Where the system has no such temporary (a device, a
    // descriptor, or a system that places files otherwise), false, and Place does it all.
    bool HasTemporary() const;
    const std::shared_ptr<Folder> &folder() const;
    const std::string &name() const;
    // The folder as the opened path names it, for messages.
    const std::string &shownFolder() const;
    // The temporary's name in folder(), given one first where it had none; once Finish is done.
    ErrorOr<std::string> NameTemporary();
    // The temporary as it is now.
    ErrorOr<FileStatus> TemporaryStatus() const;
    // Renames the named temporary over name(); the caller holds the signals.
    ErrorOr<void> PlaceTemporary();
    // From now on the temporary is another's to place or to remove: a journal names it.
    void LeaveTemporary();

    // For the many files of one output: once a named temporary is written, starts its data on
    // the way to the disk and closes its descriptor, which Finish opens again. No file then
    // holds a descriptor while the next ones are written, and Finish waits for little.
    ErrorOr<void> Close();

private:
    struct State;
    std::unique_ptr<State> state_;
};
