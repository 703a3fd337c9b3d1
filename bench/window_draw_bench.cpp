// What the main window adds to a draw: its DRAW command in a client area of 640 x 480 against
// the same picture drawn into memory, in turns, on the backend the build is for (the desktop's
// runs on Qt's offscreen platform, which `make bench` picks).
//
//   egg-window-bench RESOLUTION ROUNDS
//
// prints the medians of both and their ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "core/image_surface.h"
#include "core/renderer.h"
#include "core/settings.h"
#include "platform/app.h"
#include "programs/egg/egg_app.h"
#include "res/resource_ids.h"
#include "shell/egg_window.h"
#include "tests/platform/window_driver.h"

namespace {

constexpr SIZE kClient{640, 480};

double Milliseconds(const std::function<void()> &work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main(int argc, char **argv) {
    const int rounds = argc == 3 ? std::atoi(argv[2]) : 0;
    if (rounds < 1) {
        std::fprintf(stderr, "usage: egg-window-bench RESOLUTION ROUNDS\n");
        return 2;
    }
    AfxWinInit(argv[0], "", SW_SHOWDEFAULT);
    // The application object brings the program's resources, as in the program.
    auto *window = new CEggWindow;
    theApp.m_pMainWnd = window;
    ShowAndExpose(*window);
    if (!ResizeClient(*window, kClient)) {
        std::fprintf(stderr, "egg-window-bench: the client area never became 640 x 480\n");
        return 1;
    }
    EggSettings.resolution = std::atoi(argv[1]);
    std::vector<double> inWindow, inMemory;
    for (int round = 0; round < rounds; ++round) {
        inWindow.push_back(Milliseconds([&] { window->SendMessage(WM_COMMAND, IDM_DRAW, 0); }));
        inMemory.push_back(Milliseconds([] {
            ImageSurface surface(kClient.cx, kClient.cy);
            DrawEgg(surface, EggSettings);
        }));
    }
    const double window_ms = Median(inWindow), memory_ms = Median(inMemory);
    std::printf(
        "the window's DRAW, 640 x 480, resolution %d, medians of %d rounds in turns:\n"
        "  in the window %.1f ms, into memory %.1f ms, %.2fx\n",
        EggSettings.resolution, rounds, window_ms, memory_ms, window_ms / memory_ms);
    window->DestroyWindow();
    ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(0));
    AfxWinTerm();
    return 0;
}
