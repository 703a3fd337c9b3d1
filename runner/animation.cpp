/*
 * Draws the frames of a settings sweep as the drawing step of a run that RunRender conducts. Draw
 * fills a job from the options and the run's picture writer, and RenderSweep hands each frame back
 * to a callback that feeds the writer, the table of statistics and the progress line. A failed Add
 * leaves the callback as an error; Draw itself neither finishes the writer nor flushes standard
 * output.
 */
#include "runner/animation.h"

#include <charconv>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <string>

#include "animation/sweep_render.h"
#include "core/grid_engine.h"
#include "os/descriptor.h"
#include "runner/render_run.h"

namespace {

// The shortest text that reads back as the same double.
std::string RealText(double value) {
    // Room for the 24 characters of the longest shortest-form double; the end pointer gives the
    // length, as no terminating zero is written.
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
            // The same test and order as in Print, which keeps each value under its name.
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
            // Without the cast a whole 100000 would be printed as 1e+05.
            line += "," + (setting.integer ? std::to_string(int32_t(value)) : RealText(value));
        }
        const GridStats &s = frame.stats;
        std::printf("%s,%" PRIu64 ",%" PRIu64 ",%" PRIu64 ",%" PRIu64 "\n", line.c_str(), s.cells,
                    s.redCells, s.gridPixels, s.redGridPixels);
    }

private:
    // Not a copy: the sweep has to live as long as the table.
    const SettingsSweep &sweep_;
};

// "frames done of N" on a terminal, once the run has taken more than a second.
class FrameProgress {
public:
    explicit FrameProgress(int64_t frames) : frames_(frames), shown_(StandardErrorIsTerminal()) {}
    ~FrameProgress() {
        if (printed_)
            std::fputs("\n", stderr);
    }

    void Done(int64_t frames) {
        // The second is counted from the construction of this object, so the time before the first
        // frame is included.
        if (!shown_ || std::chrono::steady_clock::now() - start_ < std::chrono::seconds(1))
            return;
        std::fprintf(stderr, "\regg-render: frame %" PRId64 " of %" PRId64, frames, frames_);
        printed_ = true;
    }

private:
    const int64_t frames_;
    const bool shown_;
    bool printed_ = false;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// The frames of the sweep, each handed to the picture's writer and to the statistics' table as
// it is drawn.
class AnimationDrawing : public Drawing {
public:
    ErrorOr<void> Draw(const RenderOptions &options, RunOutputs &outputs) override {
        // Null when the run makes no picture; the frames then serve the statistics alone.
        PictureWriter *const writer = outputs.picture();
        SweepJob job;
        job.base = options.settings;
        job.sweep = options.sweep;
        job.frames = options.frames;
        job.size = options.size;
        job.threads = options.threads > 0 ? options.threads : DefaultRenderThreads();
        job.plain = options.plain;
        job.fullWalk = options.fullWalk;
        job.counts = options.stats;
        job.pictures = writer != nullptr;
        // The writer decides this field, so it must be asked before RenderSweep gets the job.
        if (writer != nullptr)
            job.gif = writer->FramesEncodedAhead();

        const StatsTable table(options.sweep);
        if (options.stats)
            table.PrintHeader();
        // Local to Draw, so the newline that ends the progress line is written before RunRender
        // goes on.
        FrameProgress progress(options.frames);
        return RenderSweep(job, [&](const SweepFrame &frame) -> ErrorOr<void> {
            if (writer != nullptr) {
                const PictureFrame picture{frame.index,   options.size.width, options.size.height,
                                           frame.indices, kEggPalette,        frame.encoded};
                // The picture comes before the row: a frame the writer refuses is neither listed
                // nor counted as done.
                TRY(writer->Add(picture));
            }
            if (options.stats)
                table.Print(frame);
            // The index of the first frame is 0, which shows as frame 1.
            progress.Done(frame.index + 1);
            return {};
        });
    }
};

}  // namespace

int RenderAnimation(const RenderOptions &options) {
    AnimationDrawing drawing;
    return RunRender(options, drawing);
}
