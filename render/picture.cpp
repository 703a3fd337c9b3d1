#include "render/picture.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/indexed_image_surface.h"
#include "core/recording_surface.h"
#include "core/renderer.h"
#include "core/stats_surface.h"
#include "core/tee_surface.h"
#include "files/output_set.h"
#include "os/descriptor.h"
#include "os/fd_stream.h"
#include "os/output_file.h"
#include "render/picture_writers.h"
#include "render/report.h"
#include "text/settings_options.h"

namespace {

// Where one run's results go: the files, opened before the render and put in place together
// once all are whole, and the surfaces that fill them.
class Outputs {
public:
    // Opens every file the options name; the error is one line of fault.
    ErrorOr<void> Open(const RenderOptions &options) {
        if (options.output) {
            PictureOutput output = TRY(OpenPictureOutput(
                options.format, {*options.output, options.size, 0, kDefaultFramesPerSecond},
                files_));
            picture_ = output.file;
            writer_ = std::move(output.writer);
            image_.emplace(options.size.width, options.size.height);
            tee_.Add(&*image_);
        }
        if (options.trace) {
            trace_ = TRY(files_.Open(*options.trace));
            traceStream_.emplace(trace_->fd());
            if (traceStream_->file() == nullptr) {
                ErrorOr<void> finished = traceStream_->Finish();
                return CannotWrite(*options.trace,
                                   finished.is_error() ? finished.error() : Error(std::string()));
            }
            recording_.emplace(traceStream_->file(), options.size);
            tee_.Add(&*recording_);
        }
        TRY(CheckDestinations(options));
        if (options.stats) {
            stats_.emplace();
            tee_.Add(&*stats_);
        }
        return {};
    }

    TeeSurface &surface() { return tee_; }

    // Writes the trace, the statistics and the picture, and puts the files in place once all
    // of them are whole; the error is one line of fault.
    ErrorOr<void> Finish(const RenderOptions &options) {
        if (traceStream_)
            TRY(Writing(*options.trace, traceStream_->Finish()));
        if (stats_) {
            const GridStats totals = stats_->Totals();
            std::printf("cells %" PRIu64 "\nred_cells %" PRIu64 "\ngrid_pixels %" PRIu64
                        "\nred_grid_pixels %" PRIu64 "\n",
                        totals.cells, totals.redCells, totals.gridPixels, totals.redGridPixels);
        }

        if (image_) {
            const IndexedImage &image = image_->image();
            std::vector<uint32_t> palette;
            for (const Pixel colour : image.Palette())
                palette.push_back(uint32_t(colour) & 0xFFFFFF);
            const PictureFrame frame{
                0,
                image.width(),
                image.height(),
                std::span<const uint8_t>(image.row(0),
                                         size_t(image.width()) * size_t(image.height())),
                palette,
                {}};
            TRY(writer_->Add(frame));
            TRY(writer_->Finish());
        }
        // Whatever can still fail is done before anything is replaced: the line that reports
        // the file too.
        if (options.defaultOutput)
            std::printf("egg-render: wrote %s\n", options.output->c_str());
        TRY(Writing("standard output", FlushStandardOutput()));
        return files_.Commit();
    }

private:
    // The faults of outputs that would write one file twice: the one written last would
    // replace the other, or the two would be mixed.
    ErrorOr<void> CheckDestinations(const RenderOptions &options) const {
        if (picture_ == nullptr)
            return {};
        const std::optional<OutputDestination> &picture = picture_->destination();
        if (picture && trace_ != nullptr && picture == trace_->destination())
            return Error("--output " + *options.output + " and --trace " + *options.trace +
                         " would both write to the same file");
        if (picture && options.stats && picture == OutputFile::StandardOutput())
            return Error("--output " + *options.output +
                         " and --stats would both write to standard output");
        return {};
    }

    OutputSet files_;
    OutputFile *picture_ = nullptr;
    std::unique_ptr<PictureWriter> writer_;
    OutputFile *trace_ = nullptr;
    std::optional<IndexedImageSurface> image_;
    std::optional<FdStream> traceStream_;
    std::optional<RecordingSurface> recording_;
    std::optional<StatsSurface> stats_;
    TeeSurface tee_;
};

// Shows the progress on a terminal once a render has taken more than a second.
void ShowProgressOnTerminal(TeeSurface &tee, int32_t resolution, bool &shown) {
    if (!StandardErrorIsTerminal())
        return;
    const auto start = std::chrono::steady_clock::now();
    const double totalCells = resolution > 0 ? double(resolution) * double(resolution) : 1.0;
    tee.OnProgress([start, totalCells, &shown, shownPercent = -1](uint64_t done) mutable {
        const int percent = int(100.0 * double(done) / totalCells);
        if (percent == shownPercent ||
            std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) {
            return;
        }
        std::fprintf(stderr, "\regg-render: %3d%%", percent);
        shownPercent = percent;
        shown = true;
    });
}

void Render(const RenderOptions &options, TeeSurface &surface) {
    bool progressShown = false;
    ShowProgressOnTerminal(surface, options.settings.resolution, progressShown);
    if (options.plain) {
        DrawEggPlain(surface, options.settings);
    } else {
        // 0 leaves the count to the engine: the CPUs it may use, as many as the draw pays for.
        DrawEgg(surface, options.settings, options.threads,
                options.fullWalk ? GridWalk::kFull : GridWalk::kCheapest);
    }
    if (progressShown)
        std::fputs("\regg-render: done\n", stderr);
}

}  // namespace

int RenderPicture(const RenderOptions &options) {
    Outputs outputs;
    if (ErrorOr<void> opened = outputs.Open(options); opened.is_error())
        return FailRun(opened.error());
    Render(options, outputs.surface());
    if (ErrorOr<void> finished = outputs.Finish(options); finished.is_error())
        return FailRun(finished.error());
    return 0;
}
