// The main window on the backend under test: its menu, title and look, the captions and
// pixels of a draw against the image renderer, what resizing and unknown commands do, input
// that arrives during a draw, and the run from start-up to close.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/image_surface.h"
#include "core/renderer.h"
#include "core/settings.h"
#include "programs/egg/egg_app.h"
#include "res/resource_ids.h"
#include "shell/egg_window.h"
#include "shell/window_surface.h"
#include "tests/shell/shown_egg_window.h"
#include "tests/shell/slowed_draw.h"
#include "tests/support/case_name.h"

namespace {

constexpr int kEggExtent = 373;  // the default egg, outline and grid, in pixels across

class EggWindow : public ShownEggWindow {
protected:
    // Puts a window whose DRAW hands the grid over a run at a time, slowly, in the place of the
    // one the test began with.
    void UseSlowedWindow() { Use<SlowDrawWindow>()->pace = std::chrono::milliseconds(11); }
};

std::string SizeName(SIZE size) {
    return std::to_string(size.cx) + "x" + std::to_string(size.cy);
}

TEST_F(EggWindow, MenuBarHoldsExactlyTheThreeCommandsInOrder) {
    const std::vector<MenuItemSeen> items = MenuItems(*window_);
    ASSERT_EQ(items.size(), 3u);
    const char *texts[] = {"DRAW", "Parameters", "Equasion"};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(texts[i]);
        EXPECT_EQ(items[i].text, texts[i]);
        EXPECT_FALSE(items[i].opensPopUp) << "acts at once, no pop-up";
        EXPECT_TRUE(items[i].enabled);
        EXPECT_FALSE(items[i].checkable);
        EXPECT_FALSE(items[i].keys.has_value());
    }
}

TEST_F(EggWindow, StartsTitledBlackAndWithRoomForTheEgg) {
    EXPECT_EQ(window_->GetWindowText(), EGG_WINDOW_TITLE);
    EXPECT_EQ(ShownTitle(*window_), "Orbelin's Egg by Quellbrook");
    EXPECT_TRUE(ClientIsBlack());

    Draw();
    // The whole egg, with at least 20 pixels of black all round.
    const std::vector<Pixel> picture = KeptPicture();
    const SIZE size = ClientSize();
    PixelRect egg;
    for (int32_t y = 0; y < size.cy; ++y) {
        for (int32_t x = 0; x < size.cx; ++x) {
            if (picture[size_t(y) * size_t(size.cx) + size_t(x)] != kPixelBlack) {
                egg.include(x, y);
            }
        }
    }
    EXPECT_GE(egg.right - egg.left, kEggExtent);
    EXPECT_TRUE(egg.left >= 20 && egg.top >= 20 && egg.right <= size.cx - 20 &&
                egg.bottom <= size.cy - 20)
        << egg.left << "," << egg.top << " to " << egg.right << "," << egg.bottom << " in "
        << SizeName(size);
}

TEST_F(EggWindow, DrawShowsTheImageRenderersPictureForTheClientSize) {
    for (const SIZE size : {SIZE{520, 460}, SIZE{401, 301}, SIZE{300, 200}}) {
        SCOPED_TRACE(SizeName(size));
        ASSERT_TRUE(ResizeClient(*window_, size));
        Draw();
        EXPECT_EQ(KeptPicture(), ImageRendererPicture());
        EXPECT_EQ(ScreenOfClient(*window_).pixels(), ImageRendererPicture());
    }
    // As small as the system lets the frame be: each has its own least size.
    ResizeClient(*window_, SIZE{1, 1});
    const SIZE least = ClientSize();
    SCOPED_TRACE(SizeName(least));
    ASSERT_TRUE(least.cx < 300 || least.cy < 200);
    Draw();
    EXPECT_EQ(KeptPicture(), ImageRendererPicture());
    EXPECT_EQ(ScreenOfClient(*window_).pixels(), ImageRendererPicture());
}

TEST_F(EggWindow, ALargeDrawOnAnyNumberOfThreadsShowsTheImageRenderersPicture) {
    EggSettings.resolution = 2500;
    EggSettings.radius = 30.0;  // larger than the client area: runs cross its edges
    ASSERT_TRUE(ResizeClient(*window_, SIZE{401, 301}));
    const std::vector<Pixel> expected = ImageRendererPicture();
    for (const int threads : {1, 2, 8}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        WindowSurface surface(*window_);
        DrawEgg(surface, EggSettings, {.threads = threads});
        EXPECT_EQ(window_->GetWindowText(), FINISHED_CAPTION);
        EXPECT_TRUE(KeptPicture() == expected);
        EXPECT_TRUE(ScreenOfClient(*window_).pixels() == expected);
    }
}

TEST_F(EggWindow, ChoosingDrawOnTheMenuBarDrawsOnceTheEventLoopRuns) {
    ChooseMenuItem(*window_, 0);
    EXPECT_EQ(window_->GetWindowText(), EGG_WINDOW_TITLE) << "the command is posted";
    ProcessEventsUntil([&] { return window_->GetWindowText() == FINISHED_CAPTION; });
    EXPECT_EQ(window_->GetWindowText(), FINISHED_CAPTION);
    EXPECT_EQ(ScreenOfClient(*window_).pixels(), ImageRendererPicture());
}

// Past the pixels' density the window takes the fast draw: the densest grid of the default
// egg is drawn at once, with the captions and the picture egg-render gives.
TEST_F(EggWindow, ADrawOfTheDensestGridEndsAtOnceWithEggRendersPicture) {
    EggSettings.resolution = 2147483647;
    std::vector<std::string> captions;
    const PresentWatcher watcher(*window_, [&] { captions.push_back(window_->GetWindowText()); });
    Draw();
    ASSERT_FALSE(captions.empty());
    EXPECT_EQ(captions.front(), BUSY_CAPTION);
    EXPECT_EQ(window_->GetWindowText(), FINISHED_CAPTION);
    EXPECT_EQ(ScreenOfClient(*window_).pixels(), ImageRendererPicture());
}

TEST_F(EggWindow, ALongDrawShowsTheBusyCaptionAndThePictureAsItGrows) {
    // Long enough for several repaints (a run of the grid every 11 ms, on one thread); how often
    // they come is the drawing context's rule, tested there with a clock of the test's own.
    UseSlowedWindow();
    std::vector<std::string> captions;
    const PresentWatcher watcher(*window_, [&] { captions.push_back(window_->GetWindowText()); });
    Draw();

    ASSERT_GE(captions.size(), 3u);
    for (const std::string &caption : captions) {
        EXPECT_EQ(caption, BUSY_CAPTION);
    }
    EXPECT_EQ(window_->GetWindowText(), FINISHED_CAPTION);
}

TEST_F(EggWindow, ACommandPostedDuringADrawWaitsUntilTheDrawHasEnded) {
    EggSettings.resolution = 1000;
    ClearClipboard();
    bool posted = false;
    const PresentWatcher watcher(*window_, [&] {
        if (!posted && window_->GetWindowText() == BUSY_CAPTION) {
            posted = true;
            window_->PostMessage(WM_COMMAND, IDM_COPY_COMMAND, 0);
        }
    });
    Draw();
    ASSERT_TRUE(posted);
    EXPECT_EQ(window_->GetWindowText(), FINISHED_CAPTION);
    EXPECT_EQ(ClipboardText(), std::nullopt) << "the command ran within the draw";
    ProcessEventsUntil([] { return ClipboardText().has_value(); });
    EXPECT_TRUE(ClipboardText().value_or("").starts_with(RenderProgram() + " --resolution 1000"));
}

// A draw's cost has no bound, so a close request does not wait for its end: the draw stops
// where it is, and the window goes as soon as it has returned.
TEST_F(EggWindow, ACloseRequestDuringADrawAbandonsItAndTheWindowGoes) {
    // A run of the grid every 11 ms, past the interval at which the draw looks for a close.
    UseSlowedWindow();
    bool posted = false;
    const PresentWatcher watcher(*window_, [&] {
        if (!posted && window_->GetWindowText() == BUSY_CAPTION) {
            posted = true;
            // A close request and a command behind it, as the window system would queue them.
            RequestClose(*window_);
            window_->PostMessage(WM_COMMAND, IDM_COPY_COMMAND, 0);
        }
    });
    theApp.m_pMainWnd = window_;
    ClearClipboard();
    Draw();
    ASSERT_TRUE(posted);
    EXPECT_EQ(theApp.m_pMainWnd, nullptr) << "the window was not destroyed";
    EXPECT_EQ(fate_->titleAtDestroy, BUSY_CAPTION) << "the draw was not abandoned";
    // The window posted the quit message as the main window; let it go unused. The command
    // behind the close request found no window.
    EXPECT_TRUE(ProcessEventsUntil([&] { return fate_->gone; }));
    ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(ClipboardText(), std::nullopt);
}

TEST_F(EggWindow, CaptionNeverShowsTheTitleAgainAfterTheFirstDraw) {
    std::vector<std::string> captions;
    const PresentWatcher watcher(*window_, [&] { captions.push_back(window_->GetWindowText()); });
    Draw();
    Draw();
    ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(50));
    ASSERT_FALSE(captions.empty());
    for (const std::string &caption : captions) {
        EXPECT_NE(caption, EGG_WINDOW_TITLE);
    }
}

TEST_F(EggWindow, ResizeInEitherDirectionBlanksTheClientAreaAndTheNextDrawFitsIt) {
    for (const SIZE grow : {SIZE{30, 0}, SIZE{0, 30}, SIZE{-50, -20}}) {
        SCOPED_TRACE(SizeName(grow));
        Draw();
        ASSERT_FALSE(ClientIsBlack());
        const SIZE size = ClientSize();
        ASSERT_TRUE(ResizeClient(*window_, SIZE{size.cx + grow.cx, size.cy + grow.cy}));
        ProcessEventsUntil([&] { return ClientIsBlack(); });
        EXPECT_TRUE(ClientIsBlack());
    }
    Draw();
    EXPECT_EQ(ScreenOfClient(*window_).pixels(), ImageRendererPicture());
}

struct CommandCase {
    WPARAM wParam;
    LPARAM lParam;
};

class EggWindowIgnores : public EggWindow, public testing::WithParamInterface<CommandCase> {};

TEST_P(EggWindowIgnores, CommandsWithoutAnEntry) {
    Draw();
    const std::vector<Pixel> before = KeptPicture();
    const LRESULT handled = window_->SendMessage(WM_COMMAND, GetParam().wParam, GetParam().lParam);
    EXPECT_EQ(handled, FALSE);
    EXPECT_EQ(window_->GetWindowText(), FINISHED_CAPTION);
    EXPECT_EQ(KeptPicture(), before);
    EXPECT_FALSE(fate_->gone);
}

INSTANTIATE_TEST_SUITE_P(Cases, EggWindowIgnores,
                         testing::Values(CommandCase{201, 0}, CommandCase{0, 0},
                                         CommandCase{MAKEWPARAM(IDM_DRAW, 1), 1},
                                         CommandCase{0xFFFF, 0}),
                         [](const testing::TestParamInfo<CommandCase> &info) {
                             return "Id" + std::to_string(LOWORD(info.param.wParam)) + "Code" +
                                    std::to_string(HIWORD(info.param.wParam)) + "LParam" +
                                    std::to_string(info.param.lParam);
                         });

// A hang here ends at the suite's time limit: nothing else would stop the loop.
TEST(EggApp, RunsFromStartUpUntilTheMainWindowIsClosedThenGivesZero) {
    ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(10));
    ASSERT_EQ(AfxGetApp(), &theApp);
    ASSERT_TRUE(theApp.InitInstance());
    CWnd *main = theApp.m_pMainWnd;
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(IsShownOnScreen(*main));
    EXPECT_EQ(main->GetWindowText(), EGG_WINDOW_TITLE);

    main->PostMessage(WM_CLOSE);
    EXPECT_EQ(theApp.Run(), 0);
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
}

}  // namespace
