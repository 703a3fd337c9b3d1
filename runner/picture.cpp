/*
 * Draws one still picture in a single pass over the grid and shares the result among the outputs.
 * RenderPicture hands a StillDrawing to RunRender, which opens the outputs, calls Draw and then
 * commits them. Draw joins a surface for each wanted output in one TeeSurface, renders once, and
 * only then reads the surfaces back.
 */
#include "runner/picture.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <optional>
#include <span>
#include <vector>

#include "core/indexed_image_surface.h"
#include "core/recording_surface.h"
#include "core/renderer.h"
#include "core/stats_surface.h"
#include "core/tee_surface.h"
#include "os/descriptor.h"
#include "runner/render_run.h"

namespace {

// Shows the progress on a terminal once a render has taken more than a second.
void ShowProgressOnTerminal(TeeSurface &tee, int32_t resolution, bool &shown) {
    if (!StandardErrorIsTerminal())
        return;
    const auto start = std::chrono::steady_clock::now();
    // Multiplied as doubles, since a resolution of 100000 already means 10^10 cells, past 32 bits;
    // 1.0 keeps the division below from meeting zero.
    const double totalCells = resolution > 0 ? double(resolution) * double(resolution) : 1.0;
    // The callback outlives this function, so it copies start and totalCells; shown refers to the
    // caller's variable, which must last through the draw.
    tee.OnProgress([start, totalCells, &shown, shownPercent = -1](uint64_t done) mutable {
        const int percent = int(100.0 * double(done) / totalCells);
        // A percentage held back in the first second is not recorded as shown, so it can still
        // appear once the second is over.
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
    // plain wins when both flags are set.
    const GridWalk walk = options.plain      ? GridWalk::kPlain
                          : options.fullWalk ? GridWalk::kFull
                                             : GridWalk::kCheapest;
    // Threads 0 leaves the count to the engine: the CPUs it may use, as many as the draw pays for.
    DrawEgg(surface, options.settings, {.walk = walk, .threads = options.threads});
    // "done" is as wide as "%3d%%", so it overwrites the last percentage exactly.
    if (progressShown)
        std::fputs("\regg-render: done\n", stderr);
}

// One picture, drawn once onto every surface the outputs ask for: the image, the trace's
// recording and the statistics' count.
class StillDrawing : public Drawing {
public:
    ErrorOr<void> Draw(const RenderOptions &options, RunOutputs &outputs) override {
        TeeSurface tee;
        // The tee keeps pointers into these optionals, so they must stay in place until Render
        // returns.
        std::optional<IndexedImageSurface> image;
        if (outputs.picture() != nullptr)
            tee.Add(&image.emplace(options.size.width, options.size.height));
        std::optional<RecordingSurface> recording;
        if (outputs.trace() != nullptr)
            tee.Add(&recording.emplace(outputs.trace(), options.size));
        std::optional<StatsSurface> stats;
        if (options.stats)
            tee.Add(&stats.emplace());

        Render(options, tee);

        // A trace that fails ends the draw before any statistics are printed.
        TRY(outputs.FinishTrace());
        if (stats) {
            const GridStats totals = stats->Totals();
            std::printf("cells %" PRIu64 "\nred_cells %" PRIu64 "\ngrid_pixels %" PRIu64
                        "\nred_grid_pixels %" PRIu64 "\n",
                        totals.cells, totals.redCells, totals.gridPixels, totals.redGridPixels);
        }
        if (image) {
            const IndexedImage &picture = image->image();
            std::vector<uint32_t> palette;
            // Keeps the low 24 bits: 0xFF102030 becomes 0x102030.
            for (const Pixel colour : picture.Palette())
                palette.push_back(uint32_t(colour) & 0xFFFFFF);
            // The span covers all rows from row 0 as one block, 160000 indices for 400 by 400.
            const PictureFrame frame{
                0,
                picture.width(),
                picture.height(),
                std::span<const uint8_t>(picture.row(0),
                                         size_t(picture.width()) * size_t(picture.height())),
                palette,
                {}};
            TRY(outputs.picture()->Add(frame));
        }
        return {};
    }
};

}  // namespace

int RenderPicture(const RenderOptions &options) {
    StillDrawing drawing;
    return RunRender(options, drawing);
}
