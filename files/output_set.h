// The outputs of one run, put in place together once every one of them is whole: a failure at
// any point, or a signal, replaces none of them. A sequence of many files (numbered frames) is
// one such output, its data sent to the disk while the run goes on.
#pragma once

#include <memory>
#include <string>

#include "base/error_or.h"
#include "os/output_file.h"

// How a failure to write an output reads: "cannot write PATH: reason".
std::string CannotWrite(const std::string &path, const std::string &reason);

class OutputSet {
public:
    OutputSet();
    OutputSet(const OutputSet &) = delete;
    OutputSet &operator=(const OutputSet &) = delete;
    ~OutputSet();  // drops every file that was not put in place

    // Opens path as one of the set's files, kept by the set. Failures, here and below, read
    // "cannot write PATH: reason".
    ErrorOr<OutputFile *> Open(
        const std::string &path,
        OutputFile::Temporary temporary = OutputFile::Temporary::kUnnamedWherePossible);
    // Sends a written file's data to the disk in the background, a few files at a time, so
    // that a run of many files neither waits for each nor holds a descriptor for each. Returns
    // the failure of a file sent earlier, if one failed.
    ErrorOr<void> FinishSoon(OutputFile &file);
    // Finishes every file, puts all in place where no signal comes between them, and makes
    // that durable.
    ErrorOr<void> Commit();
    // Whether Commit put any file in place; a failure after that leaves those in place.
    bool placedAny() const { return placedAny_; }

private:
    struct Flushing;
    std::unique_ptr<Flushing> flushing_;
    bool placedAny_ = false;
};
