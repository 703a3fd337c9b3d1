// egg-render: draws the egg without a window and writes it as a PNG, a trace or statistics.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/grid_engine.h"
#include "core/image_surface.h"
#include "core/recording_surface.h"
#include "core/renderer.h"
#include "core/stats_surface.h"
#include "tools/animation.h"
#include "tools/options.h"
#include "tools/png_file.h"
#include "tools/tee_surface.h"

namespace {

// Printed after every message of Fail, and ahead of kHelp for --help.
constexpr const char *kUsage =
    "usage: egg-render [--resolution N] [--radius R] [--alpha A] [--modulus M]\n"
    "                  [--equation sine|squares] [--size WxH] [--output FILE.png]\n"
    "                  [--trace FILE|-] [--stats] [--threads N] [--plain] [--help]\n"
    "       egg-render --frames N [the options above, --resolution, --radius, --alpha\n"
    "                  and --modulus as FROM:TO] [--fps F] [--output FILE.gif|NAME%03d.png]\n";

// The defaults and limits quoted here are plain text, not taken from the constants the code uses,
// so a change to those must be repeated here.
constexpr const char *kHelp =
    "Draws Orbelin's egg without a window.\n"
    "\n"
    "  --resolution N   grid steps per angle (default 720)\n"
    "  --radius R       sphere radius (default 23)\n"
    "  --alpha A        factor of the equation (default 2.718281828)\n"
    "  --modulus M      a cell is red when its value is a multiple of M (default 2)\n"
    "  --equation E     sine: Alpha*(sin(x) + sin(y)), squares: Alpha*((x*x) + (y*y))\n"
    "  --size WxH       client size in pixels (default 400x400, at most 16384 each way)\n"
    "  --output FILE    write the picture as an RGB PNG\n"
    "  --trace FILE|-   write every drawing operation, one a line ('-' is stdout)\n"
    "  --stats          print cells, red_cells, grid_pixels and red_grid_pixels\n"
    "  --threads N      compute on N threads (default: all cores)\n"
    "  --plain          compute cell by cell as the formulas read (slow; for comparison)\n"
    "\n"
    "  --frames N       draw an animation of N frames; each of --resolution, --radius,\n"
    "                   --alpha and --modulus may then be FROM:TO, moving evenly from\n"
    "                   FROM in the first frame to TO in the last\n"
    "  --fps F          frames a second of the animated GIF (default 25, at most 50)\n"
    "\n"
    "With no --output, --trace or --stats the picture goes to egg.png. With --frames, an\n"
    "output name ending in .gif gives an animated GIF that loops forever, a name with one\n"
    "%d field (such as egg-%03d.png) one PNG a frame numbered from 0, and --stats one line\n"
    "a frame of comma-separated values; the animation goes to egg.gif by default.\n";

// For errors the usage text may help with; the failure at the end of main prints its own line
// without it.
int Fail(const std::string &message) {
    std::fprintf(stderr, "egg-render: %s\n%s", message.c_str(), kUsage);
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    RenderOptions options;
    // Checked before help, so a parse error wins over --help.
    const std::string error = ParseRenderOptions(argc, argv, options);
    if (!error.empty()) {
        return Fail(error);
    }
    if (options.help) {
        std::fputs(kUsage, stdout);
        std::fputs(kHelp, stdout);
        return 0;
    }
    // Animations leave here, before the default output is chosen, because RenderAnimation has its
    // own default name.
    if (options.frames > 0) {
        return RenderAnimation(options);
    }
    const bool defaultOutput = !options.output && !options.trace && !options.stats;
    if (defaultOutput) {
        options.output = "egg.png";
    }
    // Tested after the default name is filled in, so egg.png is covered as well. A trace or
    // statistics alone may have an empty size.
    if (options.output && (options.size.width == 0 || options.size.height == 0)) {
        return Fail("--size must be at least 1x1 to write a PNG");
    }

    // One drawing pass feeds every requested output through the tee. It is given the addresses of
    // the surfaces below, which therefore must stay in place until the drawing is done.
    TeeSurface tee;
    std::optional<ImageSurface> image;
    if (options.output) {
        image.emplace(options.size.width, options.size.height);
        tee.Add(&*image);
    }
    std::FILE *traceFile = nullptr;
    std::optional<RecordingSurface> recording;
    if (options.trace) {
        if (*options.trace == "-") {
            traceFile = stdout;
        } else {
            // Opened before drawing, so that a bad path fails at once and not after a long render.
            traceFile = std::fopen(options.trace->c_str(), "w");
            if (traceFile == nullptr) {
                return Fail("cannot write " + *options.trace + ": " + std::strerror(errno));
            }
        }
        recording.emplace(traceFile, options.size);
        tee.Add(&*recording);
    }
    std::optional<StatsSurface> stats;
    if (options.stats) {
        stats.emplace();
        tee.Add(&*stats);
    }

    // Show progress on a terminal once a render has taken more than a second.
    const auto start = std::chrono::steady_clock::now();
    // The resolution is squared as doubles because 100000 * 100000 does not fit 32 bits. A
    // resolution of zero or less gives 1.0, which keeps the division below from dividing by zero.
    const double totalCells =
        options.settings.resolution > 0
            ? double(options.settings.resolution) * double(options.settings.resolution)
            : 1.0;
    bool progressShown = false;
    int shownPercent = -1;
    // Without a terminal no callback is set, so redirected error output stays free of progress
    // text.
    if (isatty(STDERR_FILENO)) {
        tee.OnProgress([&](size_t done) {
            // At resolution 720 there are 518400 cells, so 259200 done shows as 50%.
            const int percent = int(100.0 * double(done) / totalCells);
            // Redraws only when the whole percentage changes. The start value of -1 lets 0% be
            // shown too.
            if (percent == shownPercent ||
                std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) {
                return;
            }
            std::fprintf(stderr, "\regg-render: %3d%%", percent);
            shownPercent = percent;
            progressShown = true;
        });
    }

    // The plain way takes no thread count, so --threads has no effect on it.
    if (options.plain) {
        DrawEggPlain(tee, options.settings);
    } else {
        const int threads = options.threads > 0 ? options.threads : DefaultRenderThreads();
        DrawEgg(tee, options.settings, threads);
    }
    // "done" is as wide as "100%", so it covers the last percentage completely.
    if (progressShown) {
        std::fputs("\regg-render: done\n", stderr);
    }

    if (traceFile != nullptr && traceFile != stdout) {
        // fclose writes out the last buffered bytes, so a full disk may show only here. Standard
        // output is left open for the text that follows.
        if (std::ferror(traceFile) || std::fclose(traceFile) != 0) {
            // A partial trace is not left behind.
            std::remove(options.trace->c_str());
            return Fail("cannot write " + *options.trace);
        }
    }
    if (stats) {
        const GridStats totals = stats->Totals();
        std::printf("cells %" PRIu64 "\nred_cells %" PRIu64 "\ngrid_pixels %" PRIu64
                    "\nred_grid_pixels %" PRIu64 "\n",
                    totals.cells, totals.redCells, totals.gridPixels, totals.redGridPixels);
    }
    if (options.output) {
        // The image exists exactly when an output name does, since both depend on options.output.
        const std::string reason = WritePngFile(image->image(), *options.output);
        if (!reason.empty()) {
            return Fail("cannot write " + *options.output + ": " + reason);
        }
        if (defaultOutput) {
            std::printf("egg-render: wrote %s\n", options.output->c_str());
        }
    }
    // ferror remembers a failed write from any earlier print, including a trace sent to standard
    // output.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "egg-render: cannot write to standard output\n");
        return 2;
    }
    return 0;
}
