// The one sequence of every run of egg-render, a still picture or an animation: its outputs
// opened and checked before anything is drawn, the drawing, and each output put in place once
// all of them are whole.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "base/error_or.h"
#include "files/output_set.h"
#include "formats/picture_writer.h"
#include "os/fd_stream.h"
#include "runner/destinations.h"
#include "runner/render_options.h"

// The outputs of one run, as the options name them.
class RunOutputs {
public:
    // Opens every output, or checks its files where they are opened one a frame, and checks
    // where all of them write; the error is one line that names the fault.
    ErrorOr<void> Open(const RenderOptions &options);

    // The picture's writer, or nullptr without --output.
    PictureWriter *picture() const { return writer_.get(); }
    // The trace's stream, or nullptr without --trace.
    std::FILE *trace() const { return trace_ ? trace_->file() : nullptr; }
    // Writes out what the trace holds, once.
    ErrorOr<void> FinishTrace();
    // Ends every output, writes the line that names a default file, and puts the files in
    // place once everything that can still fail is done.
    ErrorOr<void> Commit(const RenderOptions &options);

private:
    // Checks the file of every frame of a numbered output, opened later one after another.
    ErrorOr<void> CheckFrames(const OutputRole &picture, int64_t frames,
                              Destinations &destinations) const;
    ErrorOr<const OutputFile *> OpenTrace(const std::string &path);

    OutputSet files_;
    std::unique_ptr<PictureWriter> writer_;
    std::string tracePath_;
    std::optional<FdStream> trace_;
};

// What a run draws into its outputs, between their opening and their commit.
class Drawing {
public:
    virtual ~Drawing() = default;
    virtual ErrorOr<void> Draw(const RenderOptions &options, RunOutputs &outputs) = 0;
};

// Runs the sequence; returns the process's exit code, having reported any failure on stderr in
// one line.
int RunRender(const RenderOptions &options, Drawing &drawing);
