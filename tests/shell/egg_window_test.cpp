// The main window on Qt's offscreen platform: its menu, title and look, the captions and
// pixels of a draw against the image renderer, what resizing and unknown commands do, input
// that arrives during a draw, and the run from start-up to close.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

#include "core/image_surface.h"
#include "core/renderer.h"
#include "core/settings.h"
#include "platform/qt/widget_handle.h"
#include "programs/egg/egg_app.h"
#include "res/resource_ids.h"
#include "shell/egg_window.h"
#include "shell/window_surface.h"
#include "tests/platform/qt/qt_test_support.h"
#include "tests/support/case_name.h"

namespace {

constexpr int kEggExtent = 373;  // the default egg, outline and grid, in pixels across

class EggWindow : public testing::Test {
protected:
    void SetUp() override {
        window_ = new CEggWindow;
        ASSERT_NE(QtWidget(*window_), nullptr);
        frame_ = QtWidget(*window_);
        ShowAndExpose(*window_);
    }
    void TearDown() override {
        EggSettings = EggSettingsRecord{};
        if (!frame_.isNull()) {
            window_->DestroyWindow();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void Draw() { window_->SendMessage(WM_COMMAND, IDM_DRAW, 0); }

    QMenuBar *menuBar() const { return static_cast<QMainWindow *>(frame_.data())->menuBar(); }

    // The picture egg-render draws for the client area's present size.
    std::vector<Pixel> ImageRendererPicture() const {
        const QSize size = ClientOf(*window_)->size();
        ImageSurface surface(size.width(), size.height());
        DrawEgg(surface, EggSettings);
        return PixelsOf(surface.image());
    }

    bool ClientIsBlack() const {
        const std::vector<Pixel> shown = PixelsOf(ScreenOfClient(*window_));
        const std::vector<Pixel> kept = PixelsOf(ClientOf(*window_)->image());
        const auto black = [](Pixel p) { return p == kPixelBlack; };
        return std::all_of(shown.begin(), shown.end(), black) &&
               std::all_of(kept.begin(), kept.end(), black);
    }

    CEggWindow *window_ = nullptr;
    QPointer<QWidget> frame_;
};

TEST_F(EggWindow, MenuBarHoldsExactlyTheThreeCommandsInOrder) {
    const QList<QAction *> actions = menuBar()->actions();
    ASSERT_EQ(actions.size(), 3);
    const char *texts[] = {"DRAW", "Parameters", "Equasion"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(texts[i]);
        EXPECT_EQ(actions[i]->text().toStdString(), texts[i]);
        EXPECT_EQ(actions[i]->menu(), nullptr) << "acts at once, no pop-up";
        EXPECT_FALSE(actions[i]->isSeparator());
        EXPECT_TRUE(actions[i]->isEnabled());
        EXPECT_FALSE(actions[i]->isCheckable());
        EXPECT_TRUE(actions[i]->shortcut().isEmpty());
    }
    EXPECT_FALSE(menuBar()->isNativeMenuBar());
}

TEST_F(EggWindow, StartsTitledBlackWithArrowCursorAndRoomForTheEgg) {
    EXPECT_EQ(window_->GetWindowText(), EGG_WINDOW_TITLE);
    EXPECT_EQ(frame_->windowTitle().toStdString(), "Orbelin's Egg by Quellbrook");
    EXPECT_TRUE(ClientIsBlack());
    EXPECT_EQ(ClientOf(*window_)->cursor().shape(), Qt::ArrowCursor);

    Draw();
    // The whole egg, with at least 20 pixels of black all round.
    const QImage picture = ClientOf(*window_)->image();
    QRect egg;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixel(x, y) != kPixelBlack) {
                egg |= QRect(x, y, 1, 1);
            }
        }
    }
    EXPECT_GE(egg.width(), kEggExtent);
    EXPECT_TRUE(picture.rect().adjusted(20, 20, -20, -20).contains(egg))
        << egg.x() << "," << egg.y() << " " << egg.width() << "x" << egg.height();
}

TEST_F(EggWindow, DrawShowsTheImageRenderersPictureForTheClientSize) {
    for (const QSize size : {QSize(520, 460), QSize(401, 301), QSize(300, 200), QSize(1, 1)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        ASSERT_TRUE(ResizeClient(*window_, size));
        Draw();
        EXPECT_EQ(PixelsOf(ClientOf(*window_)->image()), ImageRendererPicture());
        EXPECT_EQ(PixelsOf(ScreenOfClient(*window_)), ImageRendererPicture());
    }
}

TEST_F(EggWindow, ALargeDrawOnAnyNumberOfThreadsShowsTheImageRenderersPicture) {
    EggSettings.resolution = 2500;
    EggSettings.radius = 30.0;  // larger than the client area: runs cross its edges
    ASSERT_TRUE(ResizeClient(*window_, QSize(401, 301)));
    const std::vector<Pixel> expected = ImageRendererPicture();
    for (const int threads : {1, 2, 8}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        WindowSurface surface(*window_);
        DrawEgg(surface, EggSettings, threads);
        EXPECT_EQ(window_->GetWindowText(), FINISHED_CAPTION);
        EXPECT_TRUE(PixelsOf(ClientOf(*window_)->image()) == expected);
        EXPECT_TRUE(PixelsOf(ScreenOfClient(*window_)) == expected);
    }
}

TEST_F(EggWindow, ChoosingDrawOnTheMenuBarDrawsOnceTheEventLoopRuns) {
    menuBar()->actions().front()->trigger();
    EXPECT_EQ(window_->GetWindowText(), EGG_WINDOW_TITLE) << "the command is posted";
    ProcessEventsUntil([&] { return window_->GetWindowText() == FINISHED_CAPTION; });
    EXPECT_EQ(window_->GetWindowText(), FINISHED_CAPTION);
    EXPECT_EQ(PixelsOf(ScreenOfClient(*window_)), ImageRendererPicture());
}

// Past the pixels' density the window takes the fast draw: the densest grid of the default
// egg is drawn at once, with the captions and the picture egg-render gives.
TEST_F(EggWindow, ADrawOfTheDensestGridEndsAtOnceWithEggRendersPicture) {
    EggSettings.resolution = 2147483647;
    std::vector<std::string> captions;
    const PaintWatcher watcher(ClientOf(*window_),
                               [&] { captions.push_back(window_->GetWindowText()); });
    Draw();
    ASSERT_FALSE(captions.empty());
    EXPECT_EQ(captions.front(), BUSY_CAPTION);
    EXPECT_EQ(window_->GetWindowText(), FINISHED_CAPTION);
    EXPECT_EQ(PixelsOf(ScreenOfClient(*window_)), ImageRendererPicture());
}

TEST_F(EggWindow, ALongDrawShowsTheBusyCaptionAndThePictureAsItGrows) {
    // Long enough for several repaints on a fast machine (the densest grid of a sphere just
    // around the eye, whose wrapped points take the fast draw seconds); how often they come is
    // the drawing context's rule, tested there with a clock of the test's own.
    EggSettings.resolution = 2147483647;
    EggSettings.radius = 150.0001;
    std::vector<std::string> captions;
    const PaintWatcher watcher(ClientOf(*window_),
                               [&] { captions.push_back(window_->GetWindowText()); });
    Draw();

    ASSERT_GE(captions.size(), 3u);
    for (const std::string &caption : captions) {
        EXPECT_EQ(caption, BUSY_CAPTION);
    }
    EXPECT_EQ(window_->GetWindowText(), FINISHED_CAPTION);
}

TEST_F(EggWindow, ACommandPostedDuringADrawWaitsUntilTheDrawHasEnded) {
    EggSettings.resolution = 1000;
    QApplication::clipboard()->clear();
    bool posted = false;
    const PaintWatcher watcher(ClientOf(*window_), [&] {
        if (!posted && window_->GetWindowText() == BUSY_CAPTION) {
            posted = true;
            window_->PostMessage(WM_COMMAND, IDM_COPY_COMMAND, 0);
        }
    });
    Draw();
    ASSERT_TRUE(posted);
    EXPECT_EQ(window_->GetWindowText(), FINISHED_CAPTION);
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty()) << "the command ran within the draw";
    ProcessEventsUntil([] { return !QApplication::clipboard()->text().isEmpty(); });
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith("egg-render --resolution 1000"));
}

// A draw's cost has no bound, so a close request does not wait for its end: the draw stops
// where it is, and the window goes as soon as it has returned.
TEST_F(EggWindow, ACloseRequestDuringADrawAbandonsItAndTheWindowGoes) {
    // Seconds of work, were it drawn to the end.
    EggSettings.resolution = 2147483647;
    EggSettings.radius = 150.0001;
    bool posted = false;
    const PaintWatcher watcher(ClientOf(*window_), [&] {
        if (!posted && window_->GetWindowText() == BUSY_CAPTION) {
            posted = true;
            // A close request and a command behind it, as the window system would queue them.
            QCoreApplication::postEvent(frame_, new QCloseEvent);
            window_->PostMessage(WM_COMMAND, IDM_COPY_COMMAND, 0);
        }
    });
    theApp.m_pMainWnd = window_;
    QApplication::clipboard()->clear();
    Draw();
    ASSERT_TRUE(posted);
    EXPECT_EQ(theApp.m_pMainWnd, nullptr) << "the window was not destroyed";
    ASSERT_FALSE(frame_.isNull());
    EXPECT_EQ(frame_->windowTitle().toStdString(), BUSY_CAPTION) << "the draw was not abandoned";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame_.isNull());
    // The window posted the quit message as the main window; let it go unused. The command
    // behind the close request found no window.
    QCoreApplication::processEvents();
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
}

TEST_F(EggWindow, CaptionNeverShowsTheTitleAgainAfterTheFirstDraw) {
    std::vector<std::string> captions;
    const PaintWatcher watcher(ClientOf(*window_),
                               [&] { captions.push_back(window_->GetWindowText()); });
    Draw();
    Draw();
    ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(50));
    ASSERT_FALSE(captions.empty());
    for (const std::string &caption : captions) {
        EXPECT_NE(caption, EGG_WINDOW_TITLE);
    }
}

TEST_F(EggWindow, ResizeInEitherDirectionBlanksTheClientAreaAndTheNextDrawFitsIt) {
    for (const QSize grow : {QSize(30, 0), QSize(0, 30), QSize(-50, -20)}) {
        Draw();
        ASSERT_FALSE(ClientIsBlack());
        ASSERT_TRUE(ResizeClient(*window_, ClientOf(*window_)->size() + grow));
        ProcessEventsUntil([&] { return ClientIsBlack(); });
        EXPECT_TRUE(ClientIsBlack());
    }
    Draw();
    EXPECT_EQ(PixelsOf(ScreenOfClient(*window_)), ImageRendererPicture());
}

struct CommandCase {
    WPARAM wParam;
    LPARAM lParam;
};

class EggWindowIgnores : public EggWindow, public testing::WithParamInterface<CommandCase> {};

TEST_P(EggWindowIgnores, CommandsWithoutAnEntry) {
    Draw();
    const std::vector<Pixel> before = PixelsOf(ClientOf(*window_)->image());
    const LRESULT handled = window_->SendMessage(WM_COMMAND, GetParam().wParam, GetParam().lParam);
    EXPECT_EQ(handled, FALSE);
    EXPECT_EQ(window_->GetWindowText(), FINISHED_CAPTION);
    EXPECT_EQ(PixelsOf(ClientOf(*window_)->image()), before);
    EXPECT_FALSE(frame_.isNull());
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

TEST(EggApp, RunsFromStartUpUntilTheMainWindowIsClosedThenGivesZero) {
    QCoreApplication::processEvents();
    ASSERT_EQ(AfxGetApp(), &theApp);
    ASSERT_TRUE(theApp.InitInstance());
    CWnd *main = theApp.m_pMainWnd;
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(QtWidget(*main)->isVisible());
    EXPECT_EQ(main->GetWindowText(), EGG_WINDOW_TITLE);

    main->PostMessage(WM_CLOSE);
    QTimer hang;
    hang.callOnTimeout([] { QCoreApplication::exit(99); });
    hang.start(5000);
    EXPECT_EQ(theApp.Run(), 0);
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
}

}  // namespace
