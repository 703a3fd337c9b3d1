// The main window while a draw goes on, on Qt's offscreen platform, over the real draw slowed
// down: its pixels are handed to the window a run at a time with a clock of the test's own
// moved on after each, so that the draw lasts as many show intervals as it has runs whatever
// the engine's speed. What the engine hands over is on the screen at once; a draw stopped
// part way keeps it there, and saving or copying that picture asks first.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/image_surface.h"
#include "core/renderer.h"
#include "core/settings.h"
#include "platform/qt/widget_handle.h"
#include "res/resource_ids.h"
#include "shell/egg_window.h"
#include "tests/platform/qt/qt_test_support.h"
#include "tests/shell/qt/modal_script.h"
#include "tests/shell/slowed_draw.h"
#include "tests/support/failure_text.h"
#include "tests/support/png_reader.h"

namespace {

namespace fs = std::filesystem;

class GrowingPicture : public testing::Test {
protected:
    void SetUp() override {
        window_ = new SlowDrawWindow;
        frame_ = QtWidget(*window_);
        ASSERT_NE(frame_, nullptr);
        ShowAndExpose(*window_);
        ASSERT_TRUE(ResizeClient(*window_, QSize(240, 200)));
    }
    void TearDown() override {
        EggSettings = EggSettingsRecord{};
        if (!frame_.isNull()) {
            window_->DestroyWindow();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // egg-render's picture of the settings for the client area.
    std::vector<Pixel> FinishedPicture() const {
        ImageSurface surface(240, 200);
        DrawEgg(surface, EggSettings);
        return PixelsOf(surface.image());
    }

    // Draws, stopping it with a close request after the given run (0: never), and notes at
    // each run the caption and whether the screen showed exactly what had been handed over.
    void DrawStoppingAfter(int stopAfter) {
        window_->afterRun = [&, stopAfter](int run, const RasterImage &handed) {
            runs_ = run;
            captions_.push_back(window_->GetWindowText());
            last_ = PixelsOf(handed);
            onScreen_ += PixelsOf(ScreenOfClient(*window_)) == last_;
            if (run == stopAfter) {
                QCoreApplication::postEvent(frame_, new QCloseEvent);
            }
        };
        finished_ = window_->Draw();
    }

    SlowDrawWindow *window_ = nullptr;
    QPointer<QWidget> frame_;
    int runs_ = 0;
    int onScreen_ = 0;  // runs whose pixels were all on the screen before the next came
    std::vector<std::string> captions_;
    std::vector<Pixel> last_;  // what the last run had handed over
    bool finished_ = false;
};

struct DrawCase {
    const char *name;
    int32_t resolution;
    double radius;
    int leastRuns;
};

class GrowingPictureOf : public GrowingPicture, public testing::WithParamInterface<DrawCase> {};

// Each run is on the screen as soon as it has come, before the next; the last is the finished
// picture, egg-render's.
TEST_P(GrowingPictureOf, ShowsEveryRunOnTheScreenAsItComes) {
    EggSettings.resolution = GetParam().resolution;
    EggSettings.radius = GetParam().radius;
    DrawStoppingAfter(0);
    ASSERT_TRUE(finished_);
    ASSERT_GE(runs_, GetParam().leastRuns) << "too few runs to see the picture grow";
    EXPECT_EQ(onScreen_, runs_) << "runs that were not on the screen before the next came";
    for (const std::string &caption : captions_) {
        EXPECT_EQ(caption, BUSY_CAPTION);
    }
    EXPECT_EQ(window_->GetWindowText(), FINISHED_CAPTION);
    EXPECT_EQ(PixelsOf(ScreenOfClient(*window_)), FinishedPicture());
    EXPECT_FALSE(window_->ShowsUnfinishedPicture());
}

INSTANTIATE_TEST_SUITE_P(Draws, GrowingPictureOf,
                         testing::Values(
                             // Every cell played, a chunk of rows a run.
                             DrawCase{"FullWalk", 720, 23.0, 20},
                             // Each hit pixel once, a few thousand a run.
                             DrawCase{"FastDraw", 2147483647, 60.0, 3}),
                         [](const auto &info) { return std::string(info.param.name); });

// A draw stopped part way keeps on the screen every pixel handed over before the stop, and
// no other; the busy caption stays, and the picture counts as unfinished until it changes.
TEST_F(GrowingPicture, AStoppedDrawKeepsWhatItHadShown) {
    DrawStoppingAfter(10);
    ASSERT_FALSE(finished_);
    EXPECT_EQ(onScreen_, runs_);
    const std::vector<Pixel> shown = PixelsOf(ScreenOfClient(*window_));
    EXPECT_EQ(shown, last_);
    EXPECT_EQ(PixelsOf(ClientOf(*window_)->image()), last_);
    EXPECT_NE(shown, FinishedPicture());
    EXPECT_GT(std::count_if(shown.begin(), shown.end(), [](Pixel p) { return p != kPixelBlack; }),
              0);
    EXPECT_EQ(window_->GetWindowText(), BUSY_CAPTION);
    EXPECT_TRUE(window_->ShowsUnfinishedPicture());
}

class UnfinishedPicture : public GrowingPicture {
protected:
    void SetUp() override {
        GrowingPicture::SetUp();
        previousDir_ = QDir::currentPath();
        dir_ = fs::temp_directory_path() / ("egg-unfinished-" + std::to_string(getpid()));
        fs::create_directories(dir_);
        QDir::setCurrent(QString::fromStdString(dir_.string()));
        DrawStoppingAfter(10);
        ASSERT_FALSE(finished_);
        QApplication::clipboard()->clear();
    }
    void TearDown() override {
        GrowingPicture::TearDown();
        QDir::setCurrent(previousDir_);
        fs::remove_all(dir_);
    }

    // The question the command asks first: its texts, and the answer given.
    QtModalStep Answer(QMessageBox::StandardButton button, const char *caption, const char *verb) {
        return [=, this](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            ASSERT_NE(box, nullptr) << "a question before anything else";
            asked_ = true;
            EXPECT_EQ(box->windowTitle().toStdString(), caption);
            EXPECT_EQ(box->text().toStdString(),
                      std::string("The draw was stopped: the picture is unfinished. ") + verb +
                          " it as it is?");
            EXPECT_EQ(box->icon(), QMessageBox::Warning);
            EXPECT_EQ(box->standardButtons(), QMessageBox::Ok | QMessageBox::Cancel);
            EXPECT_EQ(box->defaultButton(),
                      static_cast<QPushButton *>(box->button(QMessageBox::Ok)));
            box->button(button)->click();
        };
    }

    void Command(UINT id) { window_->SendMessage(WM_COMMAND, id, 0); }

    fs::path dir_;
    QString previousDir_;
    bool asked_ = false;
};

TEST_F(UnfinishedPicture, SaveAsksFirstAndCancelWritesNothing) {
    QtModalScript script({Answer(QMessageBox::Cancel, "Save Picture", "Save")});
    Command(IDM_SAVE_PICTURE);
    EXPECT_TRUE(asked_);
    EXPECT_EQ(script.played(), 1u) << "no file dialog after Cancel";
    EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(UnfinishedPicture, SaveWritesThePictureAsItIsOnceTheUserSaysSo) {
    QtModalScript script(
        {Answer(QMessageBox::Ok, "Save Picture", "Save"), QtTypeNameAndSave("unfinished.png")});
    Command(IDM_SAVE_PICTURE);
    ASSERT_EQ(script.played(), 2u);
    RasterImage saved(0, 0);
    ASSERT_EQ(FailureOf(ReadPngFile((dir_ / "unfinished.png").string(), saved)), "");
    EXPECT_EQ(PixelsOf(saved), last_);
}

TEST_F(UnfinishedPicture, CopyAsksFirstAndCopiesOnlyOnOk) {
    {
        QtModalScript script({Answer(QMessageBox::Cancel, "Copy Picture", "Copy")});
        Command(IDM_COPY_PICTURE);
        EXPECT_TRUE(asked_);
        EXPECT_TRUE(QApplication::clipboard()->image().isNull()) << "copied after Cancel";
    }
    asked_ = false;
    QtModalScript script({Answer(QMessageBox::Ok, "Copy Picture", "Copy")});
    Command(IDM_COPY_PICTURE);
    EXPECT_TRUE(asked_);
    ProcessEventsUntil([] { return !QApplication::clipboard()->image().isNull(); });
    EXPECT_EQ(PixelsOf(QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32)),
              last_);
}

}  // namespace
