// Times the main window's DRAW on Qt's offscreen platform: egg-window-bench RESOLUTION ROUNDS
// prints the milliseconds of each round's draw, one a line, for a client area of 640 x 480.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "core/settings.h"
#include "platform/app.h"
#include "platform/qt/client_area.h"
#include "platform/qt/widget_handle.h"
#include "programs/egg/egg_app.h"
#include "res/resource_ids.h"
#include "shell/egg_window.h"

namespace {

// Runs the event loop until done says so, for at most ten seconds.
bool ProcessEventsUntil(const std::function<bool()> &done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Shows the window and gives its client area the size asked for: the frame grows by what the
// client area lacks, until the client area has it.
bool ShowWithClientSize(CWnd &window, QSize size) {
    QWidget *frame = QtWidget(window);
    frame->show();
    const auto *client = static_cast<const QtClientArea *>(window.GetClientArea());
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (ProcessEventsUntil([&] { return client->shownSize() == size; }))
            return true;
        frame->resize(frame->size() + size - client->shownSize());
    }
    return false;
}

}  // namespace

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
    if (!ShowWithClientSize(*window, QSize(640, 480))) {
        std::fprintf(stderr, "egg-window-bench: the client area never became 640 x 480\n");
        return 1;
    }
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
