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
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error_or.h"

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

    // Opens path for writing ("-" is standard output), before anything is written, so that a
    // bad path fails at once. The first opening or check of a file in a folder first finishes
    // what an interrupted CommitTogether left there: its files go in place where all of them
    // are whole, and are removed otherwise.
    ErrorOr<void> Open(const std::string &path,
                       Temporary temporary = Temporary::kUnnamedWherePossible,
                       Waiting waiting = Waiting::kForAReader);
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
    // file durable (a device, a FIFO or a terminal needs nothing); files may be finished on
    // several threads at once.
    ErrorOr<void> Finish();
    // Puts the finished file in place, where a signal cannot come between its steps.
    ErrorOr<void> Place();
    // Makes the placing durable; the first call for a folder after files were placed in it
    // does it for all of them.
    ErrorOr<void> SyncFolder();

    // Commits files together: finishes them several at a time, for the file system to commit
    // them together, and puts them in place as one, where no signal comes between the steps.
    // Where several files are replaced, a journal of them is made durable beside them with
    // their data, before the first rename, so that a kill or a power cut halfway leaves what
    // the next opening of a file in that folder finishes (see Open). On failure, *failed is the
    // index of the file it concerns and *placedAny whether any file was put in place.
    static ErrorOr<void> CommitTogether(std::span<OutputFile *const> files, size_t *failed,
                                        bool *placedAny);
    // Where Open and Check say what they did on finding a journal that an interrupted
    // CommitTogether left: one line, without the program's name; standard error by default.
    static void SetRecoveryReport(void (*report)(const std::string &line));

    // For the many files of one output: once a named temporary is written, starts its data on
    // the way to the disk and closes its descriptor, which Finish opens again. No file then
    // holds a descriptor while the next ones are written, and Finish waits for little.
    ErrorOr<void> Close();

private:
    // A task of FinishAll beside the files, and the file its failure is told of.
    struct FinishTask {
        size_t file;
        std::function<ErrorOr<void>()> run;
    };
    // Finishes every file, and runs the tasks, several at a time; the failure is the first in
    // the order of the files.
    static ErrorOr<void> FinishAll(std::span<OutputFile *const> files, size_t *failed,
                                   const std::vector<FinishTask> &tasks = {});
    // Places each file and then syncs their folders, where no signal comes between them.
    static ErrorOr<void> PlaceEach(std::span<OutputFile *const> files, size_t *failed,
                                   bool *placedAny);

    struct State;
    std::unique_ptr<State> state_;
};
