/*
 * Draws the frames of a settings sweep and sends each to a picture writer, to a table of
 * statistics on standard output, or to both. The outputs are opened and checked first; RenderSweep
 * then calls back with the frames, the writer finishes, standard output is flushed and the files
 * are committed last. A failure at any step before the commit returns through FailRun, so Commit
 * is not reached.
 */
#include "render/animation.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "animation/sweep_render.h"
#include "core/grid_engine.h"
#include "files/output_set.h"
#include "os/descriptor.h"
#include "os/output_file.h"
#include "render/picture_writers.h"
#include "render/report.h"
#include "text/settings_options.h"

namespace {

// The shortest text that reads back as the same double.
std::string RealText(double value) {
    // The longest shortest-form double takes 24 characters, so 32 are enough. to_chars writes no
    // terminating zero; the returned end pointer gives the length.
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// One line a frame, comma-separated under a header line, as spreadsheets read them.
class StatsTable {
public:
    explicit StatsTable(const SettingsSweep &sweep) : sweep_(sweep) {}

    void PrintHeader() const {
        std::string header = "frame";
        for (const SweepableSetting &setting : kSweepableSettings) {
            // Only a setting with a range gets a column. Print makes the same test in the same
            // order, or values would stand under the wrong names.
            if (sweep_.*setting.range)
                header += std::string(",") + setting.name;
        }
        std::printf("%s,cells,red_cells,grid_pixels,red_grid_pixels\n", header.c_str());
    }

    void Print(const SweepFrame &frame) const {
        std::string line = std::to_string(frame.index);
        for (const SweepableSetting &setting : kSweepableSettings) {
            if (!(sweep_.*setting.range))
                continue;
            const double value = setting.get(frame.settings);
            // The cast keeps whole numbers in plain digits: RealText would give 100000 as 1e+05,
            // which is shorter.
            line += "," + (setting.integer ? std::to_string(int32_t(value)) : RealText(value));
        }
        const GridStats &s = frame.stats;
        std::printf("%s,%" PRIu64 ",%" PRIu64 ",%" PRIu64 ",%" PRIu64 "\n", line.c_str(), s.cells,
                    s.redCells, s.gridPixels, s.redGridPixels);
    }

private:
    // A reference, so the sweep must outlive the table.
    const SettingsSweep &sweep_;
};

// "frames done of N" on a terminal, once the run has taken more than a second.
class FrameProgress {
public:
    explicit FrameProgress(int64_t frames) : frames_(frames), shown_(StandardErrorIsTerminal()) {}
    ~FrameProgress() {
        // Ends the line that Done keeps rewriting; a run that showed no progress gets no empty
        // line.
        if (printed_)
            std::fputs("\n", stderr);
    }

    void Done(int64_t frames) {
        if (!shown_ || std::chrono::steady_clock::now() - start_ < std::chrono::seconds(1))
            return;
        // The carriage return goes back to the start of the line, so each count overwrites the one
        // before.
        std::fprintf(stderr, "\regg-render: frame %" PRId64 " of %" PRId64, frames, frames_);
        printed_ = true;
    }

private:
    const int64_t frames_;
    const bool shown_;
    bool printed_ = false;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace

int RenderAnimation(const RenderOptions &options) {
    // An empty name stands for a run without pictures from here on.
    const std::string output = options.output.value_or("");

    SweepJob job;
    job.base = options.settings;
    job.sweep = options.sweep;
    job.frames = options.frames;
    job.size = options.size;
    job.threads = options.threads > 0 ? options.threads : DefaultRenderThreads();
    job.plain = options.plain;
    job.counts = options.stats;
    job.pictures = !output.empty();

    // Every file is opened or checked before anything is drawn.
    OutputSet files;
    // Declared after files and so destroyed before it, while the set it was opened with still
    // exists.
    std::unique_ptr<PictureWriter> writer;
    if (!output.empty()) {
        ErrorOr<PictureOutput> opened = OpenPictureOutput(
            options.format,
            {output, options.size, options.frames,
             options.framesPerSecond.value_or(kDefaultFramesPerSecond), options.stats},
            files);
        if (opened.is_error())
            return FailRun(opened.error());
        const OutputFile *file = opened.value().file;
        // The test of destination() by itself keeps a file without one out of the comparison. The
        // check comes before the table's header, so a refused run prints no statistics.
        if (options.stats && file != nullptr && file->destination() &&
            file->destination() == OutputFile::StandardOutput())
            return FailRun("--output " + output +
                           " and --stats would both write to standard output");
        writer = std::move(opened.value().writer);
        // Known only once the writer is open, so it is set apart from the job's other fields, but
        // still before RenderSweep reads the job.
        job.gif = writer->FramesEncodedAhead();
    }

    const StatsTable table(options.sweep);
    if (options.stats)
        table.PrintHeader();
    FrameProgress progress(options.frames);
    ErrorOr<void> rendered = RenderSweep(job, [&](const SweepFrame &frame) -> ErrorOr<void> {
        if (writer) {
            const PictureFrame picture{frame.index,   options.size.width, options.size.height,
                                       frame.indices, kEggPalette,        frame.encoded};
            // A failed Add leaves the callback here, so that frame gets no row and is not counted
            // as done.
            TRY(writer->Add(picture));
        }
        if (options.stats)
            table.Print(frame);
        progress.Done(frame.index + 1);
        return {};
    });
    if (rendered.is_error())
        return FailRun(rendered.error());
    if (writer) {
        if (ErrorOr<void> finished = writer->Finish(); finished.is_error())
            return FailRun(finished.error());
    }
    // What goes to standard output, the line that reports the file too, is whole before the
    // files go in place.
    if (options.defaultOutput)
        std::printf("egg-render: wrote %s\n", output.c_str());
    if (ErrorOr<void> flushed = FlushStandardOutput(); flushed.is_error())
        return FailRun(CannotWrite("standard output", flushed.error()));
    // A run of statistics alone has no writer to pass the error through, so it is reported as it
    // is.
    if (ErrorOr<void> committed = files.Commit(); committed.is_error())
        return FailRun(writer ? writer->Told(committed.error()) : committed.error());
    return 0;
}
