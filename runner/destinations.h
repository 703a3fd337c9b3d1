// The one check of where a run's outputs write: each file has one role, standard output at
// most one, and no output takes the name of the journal of files put in place together. Each
// rule, and its message, is here alone.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "base/error_or.h"
#include "os/output_file.h"

// What writes a destination: an option of the command line and its path, and for one frame of
// a numbered output its number and file name.
struct OutputRole {
    std::string option;     // "--output", "--trace" or "--stats"
    std::string path = {};  // as given; empty for --stats
    int64_t frame = -1;     // the frame of a numbered output, or -1
    std::string frameName = {};

    // The path that is written: the frame's name, or the path as given.
    const std::string &written() const { return frame >= 0 ? frameName : path; }
};

class Destinations {
public:
    // Refuses a path (as given, or as its links lead) whose file name is the journal's, before
    // it is opened; the error is one line that names the fault.
    static ErrorOr<void> CheckName(const OutputRole &role);
    // Adds a role, and where it writes (nullopt where the system cannot tell), after the roles
    // before it; the error names it and the earlier role that writes the same file or standard
    // output too.
    ErrorOr<void> Add(const OutputRole &role, const std::optional<OutputDestination> &where);

private:
    const std::optional<OutputDestination> standardOutput_ = OutputFile::StandardOutput();
    std::optional<OutputRole> onStandardOutput_;
    std::map<std::tuple<uint64_t, uint64_t, std::string>, OutputRole> files_;
};
