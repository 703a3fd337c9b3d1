// How egg-render's runs report a failure: one line on standard error and exit code 2.
#pragma once

#include <cstdio>
#include <string>

#include "base/error_or.h"
#include "files/output_set.h"
#include "os/console_text.h"
#include "text/one_line.h"

inline int FailRun(const std::string &message) {
    PrintText(stderr, "egg-render: %s\n", OneLine(message).c_str());
    return 2;
}

inline int FailRun(const Error &error) {
    return FailRun(error.message());
}

// Gives result, or on failure the failure to write path for its reason.
inline ErrorOr<void> Writing(const std::string &path, ErrorOr<void> result) {
    if (result.is_error())
        return CannotWrite(path, result.error());
    return result;
}
