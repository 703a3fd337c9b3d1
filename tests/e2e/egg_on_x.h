// The egg program on an X server of the test's own, seen as a user sees it: its window's
// client area under the menu bar, the menu bar's items to click, and egg-render's picture of
// the same client size to compare with.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/x_session.h"

// The client area starts below the menu bar: below the last row that is not black at the
// window's left edge (the client area is black there, before and after a draw).
int ClientTop(const RasterImage &window);
RasterImage ClientPart(const RasterImage &window);
// The part of the window below `top`.
RasterImage ClientPart(const RasterImage &window, int top);
bool AllBlack(const RasterImage &image);
// Each pixel of the picture as a scale x scale block, as a scaled screen shows it.
RasterImage Scaled(const RasterImage &picture, int scale);

// egg-render's picture of a client area of this size, for the settings given as its options.
RasterImage EggRenderPicture(int width, int height, const std::vector<std::string> &settings = {});

// Runs a copied "egg-render ..." command as a shell would, in folder, with the native
// egg-render first on the PATH: its file is folder / "egg.png".
RunResult RunCopiedCommand(const std::string &command, const std::filesystem::path &folder);

// The bytes of a file; empty when it cannot be read.
std::string FileBytes(const std::filesystem::path &path);

// The number of pixels that differ and where the first one is; empty when none does.
std::string Difference(const RasterImage &actual, const RasterImage &expected);

// Where the program runs: on a bare X server, or on one that openbox manages.
enum class Desktop { kBare, kOpenbox };
std::string DesktopName(const testing::TestParamInfo<Desktop> &info);

// A new folder in the temporary folder, removed with what it holds.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string &prefix);
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;
    ~ScratchFolder();
    const std::filesystem::path &path() const { return path_; }

private:
    std::filesystem::path path_;
};

class EggOnX : public testing::Test {
protected:
    // On an X server of the test's own, of the default size or of this one: room for a window
    // that a scale factor has made larger.
    EggOnX();
    EggOnX(int screenWidth, int screenHeight);
    // On an X server that a suite shares, whose window manager, if any, runs already.
    explicit EggOnX(std::string sharedDisplay);

    // Starts the window manager, if any, then the program, and waits until its window shows
    // the menu bar over a black client.
    void SetUp() override;
    virtual Desktop desktop() const { return Desktop::kBare; }
    // What the program is started with after its name.
    virtual std::vector<std::string> ProgramArguments() const { return {}; }
    // The command that starts the program with those arguments, and what the program's
    // environment has beyond the display's and its own configuration folder.
    virtual std::vector<std::string> ProgramCommand() const;
    virtual std::vector<EnvChange> ProgramEnvironment() const { return {}; }
    // The keys that select the whole text of a focused field.
    virtual const char *SelectAllKeys() const { return "ctrl+a"; }

    // The client area as the server shows it, below the menu bar measured at start: unlike
    // ClientPart, right also for a picture that reaches the window's left edge.
    RasterImage GrabClient() { return ClientPart(x_.Grab(window_), menuHeight_); }

    // Picks an item of the menu bar, counted from 0 at the left: "DRAW", "Parameters",
    // "Equasion".
    void ClickMenuItem(int index);
    void ClickDraw() { ClickMenuItem(0); }
    // The middles of the menu bar's items, from the left, as the window shows them now.
    std::vector<std::pair<int, int>> MenuItemMiddles();

    // Waits until the client area shows egg-render's picture of its size for these settings.
    std::string WaitForEgg(const std::vector<std::string> &settings = {});

    // The dialog window of this caption, once it shows; 0 after a failure.
    XWindow WaitForDialog(const char *caption);
    // The same for a dialog asked for while a draw goes on, which opens once the draw has
    // ended: how long that takes is the machine's, so the wait lasts while the caption says
    // busy, unless the dialog shows first.
    XWindow WaitForDialogAfterDraw(const char *caption, const char *busyCaption);
    bool WaitUntilClosed(XWindow dialog);
    // Waits for the program to end, and expects it to end with exit code 0; `after` says what
    // it should have ended after.
    void ExpectEndsWithZero(std::chrono::milliseconds timeout, const char *after);
    // Clicks the middle of a control, placed by its template: dialog units scale to the
    // dialog's pixels as its whole size does.
    void ClickControl(XWindow dialog, int templateId, int controlId);
    // Clicks into a field of the Parameters dialog, selects all of it and types the text.
    void Retype(XWindow dialog, int controlId, const std::string &text);
    // Opens the Parameters dialog, types these two values and presses Enter.
    void SetResolutionAndRadius(const std::string &resolution, const std::string &radius);
    // What the clipboard holds as this type, through xclip; nullopt while it holds none.
    std::optional<std::string> Clipboard(const char *type);
    // The command that "Copy egg-render Command" put on the clipboard, once it is there.
    std::optional<std::string> WaitForCopiedCommand();
    // Makes the window this much larger, and waits until the client area is a black one of
    // the new size, as the class's redraw leaves it; false when it never is.
    bool GrowUntilBlack(int width, int height);
    // "Copy egg-render Command" from the context menu, and what it put on the clipboard once
    // that is a command other than the one copied before, if any.
    std::optional<std::string> CopyCommandFromTheMenu(const std::string &before = "");
    // The keys that choose "Copy egg-render Command" in the context menu just opened, with no
    // item chosen: the third item down.
    virtual std::vector<const char *> CopyCommandMenuKeys() const {
        return {"Down", "Down", "Down"};
    }

    std::unique_ptr<XvfbServer> ownServer_;
    std::string display_;
    // The program's own ~/.config: what Qt's file dialog keeps there (its history, the last
    // folder) is neither read from the user's nor shared with the tests running beside.
    ScratchFolder config_{"egg-e2e-config-"};
    std::unique_ptr<OpenboxSession> windowManager_;
    XConnection x_{display_};
    XDoTool tool_{display_};
    std::unique_ptr<Process> egg_;
    XWindow window_ = 0;
    int menuHeight_ = 0;
};
