// The main window shown on the backend under test, for the shell's tests: it tells when its
// object has gone and what its title was as its window went, and the fixture reads its client
// area's picture and draws what egg-render would for it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/raster.h"
#include "res/resource_ids.h"
#include "shell/egg_window.h"
#include "tests/platform/window_driver.h"

// The pixels of a picture, row by row, for comparisons.
std::vector<Pixel> PixelsOf(const PixelBuffer &pixels);
bool AllBlack(const std::vector<Pixel> &pixels);
// The copied egg-render command's first word, as the window names egg-render beside it: how
// it is found is the program command's rule, tested with it.
std::string RenderProgram();

// Outlives a window, which deletes itself once its system window has gone.
struct WindowFate {
    bool gone = false;
    std::string titleAtDestroy;
};

// A window of the shell that tells when its object has gone, and the title it had as its
// system window went.
template <typename Window>
class Watched : public Window {
public:
    ~Watched() override { fate->gone = true; }

    std::shared_ptr<WindowFate> fate = std::make_shared<WindowFate>();

protected:
    void OnDestroy() override {
        fate->titleAtDestroy = this->GetWindowText();
        Window::OnDestroy();
    }
};

using WatchedEggWindow = Watched<CEggWindow>;

class ShownEggWindow : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Ends the window there is, then shows a new one of this kind as the main window in its
    // place: a system may hold one window only (the page).
    template <typename Window>
    Watched<Window> *Use() {
        EndWindow();
        auto *window = new Watched<Window>;
        window_ = window;
        fate_ = window->fate;
        Show();
        return window;
    }

    // The command as the menu bar sends it, handled before this returns.
    void Draw() { window_->SendMessage(WM_COMMAND, IDM_DRAW, 0); }

    SIZE ClientSize() const;
    // The picture the client area keeps, which drawing contexts write into.
    std::vector<Pixel> KeptPicture() const;
    // The picture egg-render draws for the client area's present size.
    std::vector<Pixel> ImageRendererPicture() const;
    // Both the screen and the kept picture are black.
    bool ClientIsBlack() const;

    CEggWindow *window_ = nullptr;
    std::shared_ptr<WindowFate> fate_;

private:
    void Show();
    void EndWindow();
};

// The window with a small egg drawn in a client area of kClient, in a folder of its own that is
// the current folder while the test runs, for the commands that save the picture.
class DrawnEggInFolder : public ShownEggWindow {
protected:
    static constexpr SIZE kClient{120, 90};

    void SetUp() override;
    void TearDown() override;

    // Save Picture, as the menu bar sends it.
    void Save() { window_->SendMessage(WM_COMMAND, IDM_SAVE_PICTURE, 0); }

    std::filesystem::path dir_;

private:
    std::filesystem::path previousDir_;
};
