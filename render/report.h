// How egg-render's runs report a failure: one line on standard error and exit code 2.
#pragma once

#include <cstdio>
#include <string>

inline int FailRun(const std::string &message) {
    std::fprintf(stderr, "egg-render: %s\n", message.c_str());
    return 2;
}

inline std::string CannotWrite(const std::string &path, const std::string &reason) {
    return "cannot write " + path + ": " + reason;
}
