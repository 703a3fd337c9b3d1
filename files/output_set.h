// The outputs of one run, put in place together once every one of them is whole: a failure at
// any point, or a signal, replaces none of them. A sequence of many files (numbered frames) is
// one such output.
#pragma once

#include <deque>
#include <string>

#include "base/error_or.h"
#include "files/placing_journal.h"
#include "os/output_file.h"

// The failure to write path, for the reason given: "cannot write PATH: reason".
Error CannotWrite(const std::string &path, const Error &reason);

class OutputSet {
public:
    OutputSet() = default;
    OutputSet(const OutputSet &) = delete;
    OutputSet &operator=(const OutputSet &) = delete;
    ~OutputSet() = default;  // drops every file that was not put in place

    // Opens path as one of the set's files, kept by the set. The first file in a folder first
    // finishes what this user's interrupted runs left there (see folder_recovery.h). Failures,
    // here and below, read "cannot write PATH: reason".
    ErrorOr<OutputFile *> Open(
        const std::string &path,
        OutputFile::Temporary temporary = OutputFile::Temporary::kUnnamedWherePossible);
    // Finishes every file, several at a time, puts all in place where no signal comes between
    // them, and makes that durable (see placing.h). Two files that have come to be one since
    // they were opened (a link made meanwhile) fail it before anything is replaced.
    ErrorOr<void> Commit();
    // Whether Commit put any file in place; a failure after that leaves those in place.
    bool placedAny() const { return placedAny_; }

    // Where the recovery of a folder says what it did: one line, without the program's name;
    // standard error by default.
    static void SetRecoveryReport(void (*report)(const std::string &line));

private:
    ErrorOr<void> CheckDistinct() const;

    struct Entry {
        std::string path;
        OutputFile file;
    };
    std::deque<Entry> entries_;  // never moved once made
    bool placedAny_ = false;
};
