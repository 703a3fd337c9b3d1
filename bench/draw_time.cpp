// Times whole draws of the egg onto egg-render's picture (an indexed image), so that the
// desktop build and the WebAssembly build (run by node) are measured by the same program:
// prints the median milliseconds of the draws, after one that warms up.
//
//   egg-draw-time WIDTH HEIGHT RESOLUTION THREADS DRAWS
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/indexed_image_surface.h"
#include "core/renderer.h"

int main(int argc, char **argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: egg-draw-time WIDTH HEIGHT RESOLUTION THREADS DRAWS\n");
        return 2;
    }
    const int32_t width = std::atoi(argv[1]), height = std::atoi(argv[2]);
    EggSettingsRecord settings;
    settings.resolution = std::atoi(argv[3]);
    const int threads = std::atoi(argv[4]);
    const int draws = std::max(1, std::atoi(argv[5]));
    std::vector<double> milliseconds;
    for (int draw = 0; draw <= draws; ++draw) {
        IndexedImageSurface surface(width, height);
        const auto start = std::chrono::steady_clock::now();
        DrawEgg(surface, settings, threads);
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        if (draw > 0)
            milliseconds.push_back(took.count());
    }
    std::nth_element(milliseconds.begin(), milliseconds.begin() + draws / 2, milliseconds.end());
    std::printf("%.3f\n", milliseconds[size_t(draws / 2)]);
    return 0;
}
