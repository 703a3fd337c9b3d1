/*
 * Runs the life of the window under test and reads its picture for comparison. SetUp makes a
 * window and shows it as the application's main one; TearDown restores the global settings and
 * ends it. The shared fate record, which outlives the window, tells whether the window pointer may
 * still be used.
 */
#include "tests/shell/shown_egg_window.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "core/image_surface.h"
#include "core/renderer.h"
#include "core/settings.h"
#include "os/program_command.h"
#include "platform/app.h"
#include "platform/client_area.h"

std::vector<Pixel> PixelsOf(const PixelBuffer &pixels) {
    std::vector<Pixel> rows;
    for (int32_t y = 0; y < pixels.height; ++y) {
        rows.insert(rows.end(), &pixels.at(0, y), &pixels.at(0, y) + pixels.width);
    }
    return rows;
}

// True for an empty picture too, so a client area of no size counts as black.
bool AllBlack(const std::vector<Pixel> &pixels) {
    return std::all_of(pixels.begin(), pixels.end(), [](Pixel p) { return p == kPixelBlack; });
}

std::string RenderProgram() {
    return SiblingProgramCommand("egg-render");
}

void ShownEggWindow::SetUp() {
    // Kept in its own type here because the fate is a member of the watched class, out of reach
    // through window_.
    auto *window = new WatchedEggWindow;
    window_ = window;
    fate_ = window->fate;
    Show();
}

void ShownEggWindow::TearDown() {
    EggSettings = EggSettingsRecord{};
    EndWindow();
}

void ShownEggWindow::Show() {
    ASSERT_NE(window_->GetSafeHwnd(), nullptr);
    // The main window, as the program makes it: the clipboard takes data from it.
    AfxGetApp()->m_pMainWnd = window_;
    ShowAndExpose(*window_);
}

void ShownEggWindow::EndWindow() {
    // A window that closed during the test has already deleted itself, so window_ dangles and only
    // fate_ can tell.
    if (window_ != nullptr && !fate_->gone) {
        // Not the main window any more, whose end would end the application's loop.
        AfxGetApp()->m_pMainWnd = nullptr;
        window_->DestroyWindow();
    }
    if (fate_ != nullptr) {
        // The object may go only after later events, so this runs the loop until its destructor
        // sets the flag, for two seconds at most.
        ProcessEventsUntil([this] { return fate_->gone; }, std::chrono::seconds(2));
    }
}

SIZE ShownEggWindow::ClientSize() const {
    return window_->GetClientArea()->ShownSize();
}

std::vector<Pixel> ShownEggWindow::KeptPicture() const {
    return PixelsOf(window_->GetClientArea()->pixels());
}

std::vector<Pixel> ShownEggWindow::ImageRendererPicture() const {
    const SIZE size = ClientSize();
    ImageSurface surface(size.cx, size.cy);
    DrawEgg(surface, EggSettings);
    return surface.image().pixels();
}

bool ShownEggWindow::ClientIsBlack() const {
    return AllBlack(ScreenOfClient(*window_).pixels()) && AllBlack(KeptPicture());
}

void DrawnEggInFolder::SetUp() {
    previousDir_ = std::filesystem::current_path();
    // The process id keeps test processes running side by side out of each other's folder.
    dir_ = std::filesystem::temp_directory_path() / ("egg-picture-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
    ShownEggWindow::SetUp();
    ASSERT_TRUE(ResizeClient(*window_, kClient));
    EggSettings.radius = 5;
    Draw();
}

void DrawnEggInFolder::TearDown() {
    ShownEggWindow::TearDown();
    // Steps out of the folder before it is deleted.
    std::filesystem::current_path(previousDir_);
    std::filesystem::remove_all(dir_);
}
