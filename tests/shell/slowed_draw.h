// The main window's draw slowed down for the in-process window tests: the real draw, its
// pixels handed to the window a run at a time, with a clock of the test's own moved on after
// each (and the real one by a pace), so that a draw lasts as many show intervals as it has runs
// whatever the engine's speed.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "core/image_surface.h"
#include "core/renderer.h"
#include "core/settings.h"
#include "core/tee_surface.h"
#include "platform/client_dc.h"
#include "shell/egg_window.h"
#include "shell/window_surface.h"

// A clock that moves only when the test moves it.
struct TestClock {
    static inline CClientDC::Clock::time_point now{};
    static CClientDC::Clock::time_point Read() { return now; }
};

// Passes the draw on to the window's surface and to a copy of what it has been handed so far;
// after each run of pixels the test's clock moves past the show interval, the real one on by
// the pace when there is one, and the window is told of progress, as the engine does every few
// milliseconds.
class SlowedSurface final : public TeeSurface {
public:
    SlowedSurface(DrawingSurface &window, ClientSize size, std::chrono::milliseconds pace,
                  std::function<void(int)> afterRun)
        : handed_(size.width, size.height),
          pace_(pace),
          afterRun_(std::move(afterRun)),
          window_(window) {
        Add(&window);
        Add(&handed_);
    }
    void SetPixels(const PixelRun &run) override {
        TeeSurface::SetPixels(run);
        TestClock::now += CClientDC::kShowInterval;
        if (pace_.count() > 0)
            std::this_thread::sleep_for(pace_);
        window_.GridProgress();
        afterRun_(++runs_);
    }
    const RasterImage &handed() const { return handed_.image(); }

private:
    ImageSurface handed_;
    std::chrono::milliseconds pace_;
    std::function<void(int)> afterRun_;
    DrawingSurface &window_;
    int runs_ = 0;
};

// The main window with the slowed draw in place of the engine's own, on one thread, so that
// every run comes on the drawing thread.
class SlowDrawWindow : public CEggWindow {
public:
    // Told after each run, with the pixels handed over so far.
    std::function<void(int run, const RasterImage &handed)> afterRun = [](int,
                                                                          const RasterImage &) {};
    // How long each run takes on the real clock, which the window's own DRAW goes by.
    std::chrono::milliseconds pace{0};

    // DRAW as the page runs it: a stopped draw leaves the window open.
    bool Draw() {
        WindowSurface surface(*this, &TestClock::Read);
        return DrawShownPicture(surface, surface);
    }

protected:
    void DrawPicture(DrawingSurface &surface, const Cancellation &cancel) override {
        const ClientSize size = surface.GetClientSize();
        SlowedSurface *self = nullptr;
        SlowedSurface slowed(surface, size, pace, [&](int run) { afterRun(run, self->handed()); });
        self = &slowed;
        DrawEgg(slowed, EggSettings, {.threads = 1, .cancel = &cancel});
    }
};
