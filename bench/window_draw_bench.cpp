// Times the main window's DRAW on Qt's offscreen platform: egg-window-bench RESOLUTION ROUNDS
// prints the milliseconds of each round's draw, one a line, for a client area of 640 x 480.
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "core/settings.h"
#include "platform/app.h"
#include "res/resource.h"
#include "shell/egg_app.h"
#include "shell/egg_window.h"
#include "tests/platform/qt_test_support.h"

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: egg-window-bench RESOLUTION ROUNDS\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    AfxWinInit(argv[0], "", SW_SHOWDEFAULT);
    // The application object brings the program's resources, as in the program.
    auto *window = new CEggWindow;
    theApp.m_pMainWnd = window;
    ShowAndExpose(*window);
    if (!ResizeClient(*window, QSize(640, 480)))
        return 1;
    EggSettings.resolution = std::atoi(argv[1]);
    for (int round = std::atoi(argv[2]); round > 0; --round) {
        const auto start = std::chrono::steady_clock::now();
        window->SendMessage(WM_COMMAND, IDM_DRAW, 0);
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        std::printf("%.1f\n", took.count());
    }
    window->DestroyWindow();
    QCoreApplication::processEvents();
    AfxWinTerm();
    return 0;
}
