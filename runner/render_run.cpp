/*
 * Carries a run from its options to its placed files, stopping at the first error. RunRender owns
 * the RunOutputs and passes it through Open, the Drawing and Commit in that order. The picture's
 * writer, the trace stream and the file set live in RunOutputs across these steps, and the writer
 * also words the errors that concern its frames.
 */
#include "runner/render_run.h"

#include <string>
#include <utility>
#include <vector>

#include "animation/frame_names.h"
#include "os/descriptor.h"
#include "runner/destinations.h"
#include "runner/picture_writers.h"
#include "runner/report.h"
#include "text/settings_options.h"

ErrorOr<void> RunOutputs::Open(const RenderOptions &options) {
    const OutputRole picture{"--output", options.output.value_or("")};
    const OutputRole trace{"--trace", options.trace.value_or("")};
    const bool numbered = options.output && options.format == OutputFormat::kNumberedPngs;
    // A numbered output's path is still a pattern here; CheckFrames checks each name made from it
    // instead.
    if (options.output && !numbered)
        TRY(Destinations::CheckName(picture));
    if (options.trace)
        TRY(Destinations::CheckName(trace));

    Destinations destinations;
    // Both files are opened before either destination is compared. Roles are then added as
    // picture, trace, statistics, so that a clash names the earlier one first: "--output -" with
    // "--stats" is refused when the statistics are added.
    std::vector<std::pair<OutputRole, const OutputFile *>> opened;
    if (options.output) {
        PictureOutput output =
            TRY(OpenPictureOutput(options.format,
                                  {*options.output, options.size, options.frames,
                                   options.framesPerSecond.value_or(kDefaultFramesPerSecond)},
                                  files_));
        // Set before CheckFrames, which words its errors through writer_.
        writer_ = std::move(output.writer);
        // A terminal would show the picture's bytes as a screenful of noise.
        if (output.file != nullptr && IsTerminal(output.file->fd()))
            return Error("--output " + *options.output +
                         " is a terminal, which cannot show a picture: name a file with "
                         "--output FILE, or send standard output to one (> file)");
        if (numbered)
            TRY(CheckFrames(picture, options.frames, destinations));
        else
            opened.emplace_back(picture, output.file);
    }
    if (options.trace)
        opened.emplace_back(trace, TRY(OpenTrace(*options.trace)));
    for (const auto &[role, file] : opened)
        TRY(destinations.Add(role, file->destination()));
    // No destination is needed, as Add knows "--stats" by its option name and counts it as
    // standard output.
    if (options.stats)
        TRY(destinations.Add({"--stats"}, std::nullopt));
    return {};
}

ErrorOr<void> RunOutputs::CheckFrames(const OutputRole &picture, int64_t frames,
                                      Destinations &destinations) const {
    // AnimationFormatOf gives kNumberedPngs only to names that Parse accepts, so the result is
    // dereferenced without a check.
    const FrameNamePattern pattern = *FrameNamePattern::Parse(picture.path);
    for (int64_t frame = 0; frame < frames; ++frame) {
        OutputRole role = picture;
        role.frame = frame;
        role.frameName = pattern.Name(frame);
        TRY(Destinations::CheckName(role));
        std::optional<OutputDestination> where;
        if (ErrorOr<void> checked =
                Writing(role.frameName, OutputFile::Check(role.frameName, &where));
            checked.is_error())
            return writer_->Told(checked.error());
        // Frames share the caller's destinations, so a clash between two frames, or later with the
        // trace, is found before drawing starts.
        TRY(destinations.Add(role, where));
    }
    return {};
}

ErrorOr<const OutputFile *> RunOutputs::OpenTrace(const std::string &path) {
    const OutputFile *file = TRY(files_.Open(path));
    // Stored before the stream is made, because FinishTrace names this path in its error.
    tracePath_ = path;
    trace_.emplace(file->fd());
    // Without a stream, finishing it yields the reason; should that report success, an error with
    // an empty reason is returned, so the failure still stops the run.
    if (trace_->file() == nullptr) {
        ErrorOr<void> finished = FinishTrace();
        return finished.is_error() ? finished.error() : CannotWrite(path, Error(std::string()));
    }
    return file;
}

// The stream is dropped even when finishing fails, so a second call returns success: the caller
// must pass on the first error. Commit can therefore call this again after a drawing that has
// already done so.
ErrorOr<void> RunOutputs::FinishTrace() {
    if (!trace_)
        return {};
    ErrorOr<void> finished = Writing(tracePath_, trace_->Finish());
    trace_.reset();
    return finished;
}

ErrorOr<void> RunOutputs::Commit(const RenderOptions &options) {
    TRY(FinishTrace());
    if (writer_)
        TRY(writer_->Finish());
    // What goes to standard output, the line that reports the file too, is whole before the
    // files go in place.
    if (options.defaultOutput)
        std::printf("egg-render: wrote %s\n", options.output->c_str());
    // Flushed before the files are committed, so that a failed write to standard output returns
    // while none of them has been put in place.
    TRY(Writing("standard output", FlushStandardOutput()));
    // For numbered frames, Told adds that no frame was replaced, unless some file was already
    // placed.
    if (ErrorOr<void> committed = files_.Commit(); committed.is_error())
        return writer_ ? writer_->Told(committed.error()) : committed.error();
    return {};
}

// A failure in opening or drawing returns before Commit, so no file is put in place by it.
int RunRender(const RenderOptions &options, Drawing &drawing) {
    RunOutputs outputs;
    if (ErrorOr<void> opened = outputs.Open(options); opened.is_error())
        return FailRun(opened.error());
    if (ErrorOr<void> drawn = drawing.Draw(options, outputs); drawn.is_error())
        return FailRun(drawn.error());
    if (ErrorOr<void> committed = outputs.Commit(options); committed.is_error())
        return FailRun(committed.error());
    return 0;
}
