// egg with its draw slowed down, for the tests of what happens while one runs: the program's
// own window, dialogs and command line, and the real draw, but the grid's pixels reach the
// window a few at a time with a pause after each, so that a draw lasts seconds whatever the
// engine's speed.
#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "core/renderer.h"
#include "core/settings.h"
#include "core/tee_surface.h"
#include "platform/app.h"
#include "programs/egg/options.h"
#include "res/program_resources.h"
#include "shell/egg_window.h"

namespace {

// Passes the draw on to the window's surface, the grid's runs in pieces of kPiece entries, each
// followed by a pause and the progress the window shows the picture and looks for a close by.
class PausedSurface final : public TeeSurface {
public:
    explicit PausedSurface(DrawingSurface &window) : window_(window) { Add(&window); }

    void SetPixels(const PixelRun &run) override {
        for (size_t first = 0; first < run.count; first += kPiece) {
            PixelRun piece = run;
            piece.x += first;
            piece.y += first;
            piece.colour += first;
            if (run.repeat != nullptr)
                piece.repeat += first;
            piece.count = std::min(kPiece, run.count - first);
            TeeSurface::SetPixels(piece);
            std::this_thread::sleep_for(kPause);
            window_.GridProgress();
        }
    }

private:
    static constexpr size_t kPiece = 256;
    static constexpr std::chrono::milliseconds kPause{2};

    DrawingSurface &window_;
};

class SlowedEggWindow final : public CEggWindow {
protected:
    // On one thread, so that every run comes on the drawing thread.
    void DrawPicture(DrawingSurface &surface, const Cancellation &cancel) override {
        PausedSurface paused(surface);
        DrawEgg(paused, EggSettings, {.threads = 1, .cancel = &cancel});
    }
};

class SlowedEggApp final : public CWinApp {
public:
    SlowedEggApp() : CWinApp(ProgramResources()) {}
    std::optional<int> ReadCommandLine() override {
        return ReadEggCommandLine(Arguments(), EggSettings);
    }
    BOOL InitInstance() override { return StartMainWindow(*this, new SlowedEggWindow); }
};

SlowedEggApp theSlowedApp;

}  // namespace

int main(int argc, char **argv) {
    return AfxWinMain(argc, argv, SW_SHOWDEFAULT);
}
