// What the runs of one user share on this machine, in a lock file of that user's own that no
// other user can open: a lock a folder, for the runs that put files in place there to take
// turns whatever the folder's mode, and a mark of each run that lives, by which a later run
// tells the temporaries of a run that was killed.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/error_or.h"
#include "os/file_system.h"

// This run's number, held for as long as the process lives; 0 where it cannot be held.
uint32_t ThisRun();
// Whether the run of that number may still be writing: true for 0, for this run, and wherever
// it cannot be told.
bool RunMayBeLive(uint32_t run);

// The locks of some folders, taken in one order by every run so that none waits for another
// that waits for it; released when it goes. Waiting ends with a signal that ends the process.
class FolderLocks {
public:
    static ErrorOr<std::unique_ptr<FolderLocks>> Take(const std::vector<const Folder *> &folders);
    ~FolderLocks();
    FolderLocks(const FolderLocks &) = delete;
    FolderLocks &operator=(const FolderLocks &) = delete;

private:
    FolderLocks() = default;
    std::vector<uint64_t> held_;
};
