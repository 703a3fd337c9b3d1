// Times whole draws of the egg onto egg-render's picture (an indexed image), so that the
// desktop build and the WebAssembly build (run by node) are measured by the same program:
// prints the median milliseconds of the draws, after one that warms up. With "full-walk" after
// the rest, every cell is walked even where the fast draw would find the pixels for less.
//
//   egg-draw-time WIDTH HEIGHT RESOLUTION THREADS DRAWS [full-walk]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/indexed_image_surface.h"
#include "core/renderer.h"

int main(int argc, char **argv) {
    const bool fullWalk = argc == 7 && std::strcmp(argv[6], "full-walk") == 0;
    if (argc != 6 && !fullWalk) {
        std::fprintf(stderr,
                     "usage: egg-draw-time WIDTH HEIGHT RESOLUTION THREADS DRAWS [full-walk]\n");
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
        DrawEgg(surface, settings,
                {.walk = fullWalk ? GridWalk::kFull : GridWalk::kCheapest, .threads = threads});
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        if (draw > 0)
            milliseconds.push_back(took.count());
    }
    std::nth_element(milliseconds.begin(), milliseconds.begin() + draws / 2, milliseconds.end());
    std::printf("%.3f\n", milliseconds[size_t(draws / 2)]);
    return 0;
}
