// What a path that the programs write names, its symlinks followed: a file in a folder (there or
// still to be made), a node written in place, or one of the process's own descriptors.
#pragma once

#include <sys/stat.h>

#include <string>

#include "base/error_or.h"

struct Target {
    enum class What { kMissing, kRegular, kInPlace, kDescriptor } what = What::kMissing;
    int folder = -1;        // kMissing, kRegular: the folder, opened with O_PATH (the caller's)
    std::string name;       // kMissing, kRegular: the name in it
    struct stat status {};  // kRegular
    std::string path;       // kInPlace: the path to open
    int descriptor = -1;    // kDescriptor
};

// Follows the symlinks of path to what it finally names. A folder inside /proc ends the walk:
// its links (/proc/self/fd/1, which /dev/stdout names) lead to open files, pipes and
// terminals that are written in place, through the descriptor itself where it is one of ours.
ErrorOr<void> FindTarget(const std::string &path, Target &target);

// Whether a file may be replaced, or made, in the folder: the folder must take a new name,
// and an existing file must be one the user may write.
ErrorOr<void> CheckReplaceable(int folder, const std::string &name, bool exists);
