// The main window shown on the backend under test, for the shell's tests: it tells when its
// object has gone and what its title was as its window went, and the fixture reads its client
// area's picture and draws what egg-render would for it.
#pragma once

#include <gtest/gtest.h>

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

class WatchedEggWindow : public CEggWindow {
public:
    // Outlives the window, which deletes itself once its system window has gone.
    struct Fate {
        bool gone = false;
        std::string titleAtDestroy;
    };

    ~WatchedEggWindow() override { fate->gone = true; }
    void OnDestroy() override;

    std::shared_ptr<Fate> fate = std::make_shared<Fate>();
};

class ShownEggWindow : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The command as the menu bar sends it, handled before this returns.
    void Draw() { window_->SendMessage(WM_COMMAND, IDM_DRAW, 0); }

    SIZE ClientSize() const;
    // The picture the client area keeps, which drawing contexts write into.
    std::vector<Pixel> KeptPicture() const;
    // The picture egg-render draws for the client area's present size.
    std::vector<Pixel> ImageRendererPicture() const;
    // Both the screen and the kept picture are black.
    bool ClientIsBlack() const;

    WatchedEggWindow *window_ = nullptr;
    std::shared_ptr<WatchedEggWindow::Fate> fate_;
};
