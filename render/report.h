// How egg-render's runs report a failure: one line on standard error and exit code 2.
#pragma once

#include <cstdio>
#include <string>

#include "base/error_or.h"
#include "files/output_set.h"
#include "os/console_text.h"

// The message with its control characters written as escapes (\n, \t, \x1b), so that a
// value or a path that holds them still gives one line.
inline std::string OneLine(const std::string &message) {
    std::string line;
    for (const char c : message) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7f) {
            line += c;
            continue;
        }
        switch (c) {
            case '\n':
                line += "\\n";
                break;
            case '\r':
                line += "\\r";
                break;
            case '\t':
                line += "\\t";
                break;
            default: {
                static const char kHex[] = "0123456789abcdef";
                line += "\\x";
                line += kHex[byte >> 4];
                line += kHex[byte & 15];
            }
        }
    }
    return line;
}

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
