// Sweeps the radii just past the eye (150 to 151) at the densest grid in several windows and
// prints, for each window and over all, the slowest radius against the default draw of the
// same window, timed in the same rounds. A radius that costs like the full walk shows at once.
// Each draw is cut off at a cap, so that a slow band ends the sweep in bounded time: such a
// draw counts as the cap (a lower bound, marked '>').
//
//   egg-band-sweep [--full] [--threads N] [--cap SECONDS] [--resolution N] [--rounds R]
//
// By default a small set of radii (the ones that were slowest) in four windows; --full sweeps
// 150 to 151 in steps of 1/200, and 150 + 10^-k from k = 1 to 7, in eight windows.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/cancellation.h"
#include "core/indexed_image_surface.h"
#include "core/renderer.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    bool full = false;
    int threads = 0;
    double cap = 5.0;
    int32_t resolution = 2147483647;
    int rounds = 3;
};

// Ends a draw once it has run for the cap, from a thread of its own.
class Watchdog {
public:
    Watchdog(Cancellation &cancel, double seconds)
        : thread_([this, &cancel, seconds] {
              std::unique_lock lock(mutex_);
              if (!done_.wait_for(lock, std::chrono::duration<double>(seconds),
                                  [this] { return finished_; }))
                  cancel.Request();
          }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_one();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};

struct Timing {
    double seconds;
    bool capped;
};

// One draw onto egg-render's picture, as egg-render makes it.
Timing Draw(int32_t width, int32_t height, int32_t resolution, double radius,
            const Options &options) {
    EggSettingsRecord settings;
    settings.resolution = resolution;
    settings.radius = radius;
    IndexedImageSurface surface(width, height);
    Cancellation cancel;
    const Clock::time_point start = Clock::now();
    {
        Watchdog watchdog(cancel, options.cap);
        DrawEgg(surface, settings, {.threads = options.threads, .cancel = &cancel});
    }
    return {std::chrono::duration<double>(Clock::now() - start).count(), cancel.requested()};
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool ParseOptions(int argc, char **argv, Options &options) {
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        const bool valued = k + 1 < argc;
        if (arg == "--full") {
            options.full = true;
        } else if (arg == "--threads" && valued) {
            options.threads = std::atoi(argv[++k]);
        } else if (arg == "--cap" && valued) {
            options.cap = std::atof(argv[++k]);
        } else if (arg == "--resolution" && valued) {
            options.resolution = int32_t(std::atol(argv[++k]));
        } else if (arg == "--rounds" && valued) {
            options.rounds = std::max(1, std::atoi(argv[++k]));
        } else {
            return false;
        }
    }
    return options.cap > 0.0 && options.resolution > 0;
}

struct Window {
    int32_t width, height;
};

}  // namespace

int main(int argc, char **argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: egg-band-sweep [--full] [--threads N] [--cap SECONDS] "
                     "[--resolution N] [--rounds R]\n");
        return 2;
    }
    std::vector<Window> windows = {{7, 3}, {400, 400}, {1000, 800}, {1280, 729}};
    // The radii that cost most when the band was slow, in one window or another.
    std::vector<double> radii = {150.0000001, 150.0001, 150.001, 150.002, 150.005,
                                 150.01,      150.05,   150.1,   150.3,   151.0};
    if (options.full) {
        windows = {{1, 1},      {7, 3},      {400, 400},   {520, 460},
                   {1000, 800}, {1280, 729}, {1920, 1080}, {4096, 4096}};
        radii.clear();
        for (int k = 1; k <= 200; ++k)
            radii.push_back(150.0 + k / 200.0);
        for (double step = 0.1; step > 0.5e-7; step /= 10.0) {
            for (double mantissa : {1.0, 2.0, 3.0, 5.0})
                radii.push_back(150.0 + mantissa * step);
        }
        std::sort(radii.begin(), radii.end());
        radii.erase(std::unique(radii.begin(), radii.end()), radii.end());
    }
    std::printf(
        "radii 150 to 151 (%zu of them) at resolution %d, %s threads, draws cut off at "
        "%.0f s; the default draw (720) of each window in the same rounds\n",
        radii.size(), options.resolution,
        options.threads == 0 ? "all" : std::to_string(options.threads).c_str(), options.cap);
    double worstRatio = 0.0, worstSeconds = 0.0, worstRadius = 0.0;
    bool worstCapped = false;
    Window worstWindow{};
    for (const Window &window : windows) {
        // Each round draws every radius once, each after a draw of the default, so that a
        // change in the machine's load falls on both alike; a radius cut off at the cap is
        // not drawn again.
        std::vector<double> defaults;
        std::vector<std::vector<double>> times(radii.size());
        std::vector<bool> capped(radii.size(), false);
        for (int round = 0; round < options.rounds; ++round) {
            for (size_t k = 0; k < radii.size(); ++k) {
                if (capped[k])
                    continue;
                defaults.push_back(Draw(window.width, window.height, 720, 23.0, options).seconds);
                const Timing t =
                    Draw(window.width, window.height, options.resolution, radii[k], options);
                times[k].push_back(t.seconds);
                capped[k] = t.capped;
            }
        }
        std::vector<Timing> band;
        for (size_t k = 0; k < radii.size(); ++k)
            band.push_back({Median(times[k]), capped[k]});
        const double base = Median(defaults);
        size_t slowest = 0;
        for (size_t k = 0; k < band.size(); ++k) {
            if (band[k].seconds > band[slowest].seconds)
                slowest = k;
        }
        std::vector<double> seconds;
        for (const Timing &t : band)
            seconds.push_back(t.seconds);
        const double ratio = band[slowest].seconds / base;
        std::printf(
            "  %5dx%-5d default %8.4f s; band median %8.4f s, slowest radius %.10g: "
            "%s%.3f s, %.0f times the default\n",
            window.width, window.height, base, Median(seconds), radii[slowest],
            band[slowest].capped ? ">" : "", band[slowest].seconds, ratio);
        for (size_t k = 0; k < band.size(); ++k) {
            if (band[k].seconds >= 0.1 || band[k].capped)
                std::printf("      radius %.10g: %s%.3f s\n", radii[k], band[k].capped ? ">" : "",
                            band[k].seconds);
        }
        if (ratio > worstRatio) {
            worstRatio = ratio;
            worstSeconds = band[slowest].seconds;
            worstRadius = radii[slowest];
            worstCapped = band[slowest].capped;
            worstWindow = window;
        }
        std::fflush(stdout);
    }
    std::printf("worst case: radius %.10g in %dx%d, %s%.3f s, %.0f times the default draw\n",
                worstRadius, worstWindow.width, worstWindow.height, worstCapped ? ">" : "",
                worstSeconds, worstRatio);
    return 0;
}
