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

#include "animation/frame_names.h"
#include "animation/sweep_render.h"
#include "core/grid_engine.h"
#include "files/output_set.h"
#include "formats/gif_file.h"
#include "formats/png_encoder.h"
#include "os/descriptor.h"
#include "os/output_file.h"
#include "render/report.h"
#include "text/settings_options.h"

namespace {

// The shortest text that reads back as the same double.
std::string RealText(double value) {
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
            line += "," + (setting.integer ? std::to_string(int32_t(value)) : RealText(value));
        }
        const GridStats &s = frame.stats;
        std::printf("%s,%" PRIu64 ",%" PRIu64 ",%" PRIu64 ",%" PRIu64 "\n", line.c_str(), s.cells,
                    s.redCells, s.gridPixels, s.redGridPixels);
    }

private:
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

// Writes a frame's palette indices as a PNG onto fd.
ErrorOr<void> WriteFramePng(const SweepFrame &frame, ClientSize size, int fd) {
    PngRows rows;
    rows.width = size.width;
    rows.height = size.height;
    for (uint32_t colour : kEggPalette)
        rows.palette.push_back(0xFF000000u | colour);
    rows.fill = [&](int32_t y, uint8_t *row) {
        const uint8_t *from = frame.indices.data() + size_t(y) * size_t(size.width);
        std::copy(from, from + size.width, row);
    };
    return WritePngRows(rows, fd);
}

// One PNG a frame, all of them one output: every frame is written whole before any is put in
// place, and a failure replaces none of the old ones.
class NumberedPngs {
public:
    NumberedPngs(FrameNamePattern pattern, int64_t frames, ClientSize size, OutputSet &files)
        : pattern_(std::move(pattern)), frames_(frames), size_(size), files_(files) {}

    // Checks every frame's file, so that a bad one fails before anything is drawn, and that
    // no two frames, nor a frame and the statistics, reach one file.
    ErrorOr<void> Check(const std::string &output, bool stats) const {
        const std::optional<OutputDestination> standardOutput = OutputFile::StandardOutput();
        std::map<std::tuple<uint64_t, uint64_t, std::string>, int64_t> reached;
        for (int64_t frame = 0; frame < frames_; ++frame) {
            const std::string name = pattern_.Name(frame);
            std::optional<OutputDestination> destination;
            TRY(Told(Writing(name, OutputFile::Check(name, &destination))));
            if (!destination)
                continue;
            if (stats && destination == standardOutput)
                return Error("--output " + output + " (frame " + std::to_string(frame) + ", " +
                             name + ") and --stats would both write to standard output");
            const auto [at, added] = reached.try_emplace(
                {destination->device, destination->inode, destination->name}, frame);
            if (!added)
                return Error("--output " + output + ": frames " + std::to_string(at->second) +
                             " and " + std::to_string(frame) + " (" + pattern_.Name(at->second) +
                             ", " + name + ") would both write to the same file");
        }
        return {};
    }

    ErrorOr<void> Write(const SweepFrame &frame) {
        const std::string name = pattern_.Name(frame.index);
        // A named temporary holds no descriptor once written, its data on the way to the disk.
        OutputFile *file = TRY(Told(files_.Open(name, OutputFile::Temporary::kNamed)));
        TRY(Told(Writing(name, WriteFramePng(frame, size_, file->fd()))));
        return Told(Writing(name, file->Close()));
    }

    // The result, a failure saying what it did to the old frames.
    template <typename T>
    ErrorOr<T> Told(ErrorOr<T> result) const {
        if (!result.is_error() || files_.placedAny())
            return result;
        return Error(result.error().message() + "; no frame was replaced");
    }

private:
    FrameNamePattern pattern_;
    int64_t frames_;
    ClientSize size_;
    OutputSet &files_;
};

}  // namespace

int RenderAnimation(const RenderOptions &options) {
    const std::string output = options.output.value_or("");
    const AnimationName kind =
        output.empty() ? AnimationName::kNeither : ClassifyAnimationName(output);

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
    std::optional<GifAnimationWriter> gif;
    std::optional<NumberedPngs> pngs;
    if (kind == AnimationName::kGif) {
        ErrorOr<OutputFile *> gifFile = files.Open(output);
        if (gifFile.is_error())
            return FailRun(gifFile.error());
        job.gif = GifAnimationShape{options.size.width, options.size.height, kEggPalette,
                                    options.framesPerSecond.value_or(kDefaultFramesPerSecond)};
        if (options.stats && gifFile.value()->destination() &&
            gifFile.value()->destination() == OutputFile::StandardOutput())
            return FailRun("--output " + output +
                           " and --stats would both write to standard output");
        gif.emplace(gifFile.value()->fd(), *job.gif);
    } else if (kind == AnimationName::kNumberedPngs) {
        pngs.emplace(*FrameNamePattern::Parse(output), options.frames, options.size, files);
        if (ErrorOr<void> checked = pngs->Check(output, options.stats); checked.is_error())
            return FailRun(checked.error());
    }

    const StatsTable table(options.sweep);
    if (options.stats)
        table.PrintHeader();
    FrameProgress progress(options.frames);
    ErrorOr<void> rendered = RenderSweep(job, [&](const SweepFrame &frame) -> ErrorOr<void> {
        if (gif)
            TRY(Writing(output, gif->AddEncodedFrame(frame.encoded)));
        if (pngs)
            TRY(pngs->Write(frame));
        if (options.stats)
            table.Print(frame);
        progress.Done(frame.index + 1);
        return {};
    });
    if (rendered.is_error())
        return FailRun(rendered.error());
    if (gif) {
        if (ErrorOr<void> finished = Writing(output, gif->Finish()); finished.is_error())
            return FailRun(finished.error());
    }
    // What goes to standard output, the line that reports the file too, is whole before the
    // files go in place.
    if (options.defaultOutput)
        std::printf("egg-render: wrote %s\n", output.c_str());
    if (ErrorOr<void> flushed = FlushStandardOutput(); flushed.is_error())
        return FailRun(CannotWrite("standard output", flushed.error()));
    if (ErrorOr<void> committed = files.Commit(); committed.is_error())
        return FailRun(pngs ? pngs->Told(std::move(committed)).error() : committed.error());
    return 0;
}
