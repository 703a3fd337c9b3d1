// The main window's picture commands on Qt's offscreen platform: the keys and context menu
// that reach them, and saving through Qt's file dialog into a file or into a message box
// that names the file and the fault.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/image_surface.h"
#include "core/renderer.h"
#include "core/settings.h"
#include "formats/png_file.h"
#include "platform/qt/widget_handle.h"
#include "res/resource_ids.h"
#include "shell/egg_window.h"
#include "tests/platform/qt/qt_test_support.h"
#include "tests/shell/modal_script.h"
#include "tests/support/failure_text.h"
#include "tests/support/png_reader.h"

namespace {

namespace fs = std::filesystem;

class PictureCommands : public testing::Test {
protected:
    void SetUp() override {
        previousDir_ = QDir::currentPath();
        dir_ = fs::temp_directory_path() / ("egg-picture-" + std::to_string(getpid()));
        fs::create_directories(dir_);
        QDir::setCurrent(QString::fromStdString(dir_.string()));
        window_ = new CEggWindow;
        ASSERT_NE(QtWidget(*window_), nullptr);
        frame_ = QtWidget(*window_);
        ShowAndExpose(*window_);
        ASSERT_TRUE(ResizeClient(*window_, QSize(120, 90)));
        EggSettings.radius = 5;
        window_->SendMessage(WM_COMMAND, IDM_DRAW, 0);
    }
    void TearDown() override {
        EggSettings = EggSettingsRecord{};
        if (!frame_.isNull()) {
            window_->DestroyWindow();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QDir::setCurrent(previousDir_);
        fs::remove_all(dir_);
    }

    void Save() { window_->SendMessage(WM_COMMAND, IDM_SAVE_PICTURE, 0); }

    std::vector<Pixel> DrawnPicture() const {
        ImageSurface surface(120, 90);
        DrawEgg(surface, EggSettings);
        return PixelsOf(surface.image());
    }

    fs::path dir_;
    QString previousDir_;
    CEggWindow *window_ = nullptr;
    QPointer<QWidget> frame_;
};

TEST_F(PictureCommands, SaveAsksWithQtsOwnDialogProposingEggPngHere) {
    struct Seen {
        QString title, name, directory, filter;
        bool native = true, nameFocused = false, saving = false;
    } seen;
    ModalScript script({[&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        ASSERT_NE(dialog, nullptr);
        auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        seen = {dialog->windowTitle(),
                name->text(),
                dialog->directory().absolutePath(),
                dialog->selectedNameFilter(),
                !dialog->testOption(QFileDialog::DontUseNativeDialog),
                dialog->focusWidget() == name,
                dialog->acceptMode() == QFileDialog::AcceptSave};
        dialog->reject();
    }});
    Save();
    ASSERT_EQ(script.played(), 1u);
    EXPECT_EQ(seen.title, "Save Picture");
    EXPECT_EQ(seen.name, "egg.png");
    EXPECT_EQ(seen.directory.toStdString(), fs::canonical(dir_).string());
    EXPECT_TRUE(seen.filter.contains("*.png")) << seen.filter.toStdString();
    EXPECT_FALSE(seen.native);
    EXPECT_TRUE(seen.nameFocused);
    EXPECT_TRUE(seen.saving);
    EXPECT_TRUE(fs::is_empty(dir_)) << "cancelled: nothing written";
}

TEST_F(PictureCommands, SaveWritesThePictureTheWindowOwns) {
    // A typed name without the suffix gets it.
    ModalScript script({TypeNameAndSave("picture")});
    Save();
    ASSERT_EQ(script.played(), 1u);
    RasterImage saved(0, 0);
    ASSERT_EQ(FailureOf(ReadPngFile((dir_ / "picture.png").string(), saved)), "");
    EXPECT_EQ(PixelsOf(saved), DrawnPicture());
    EXPECT_EQ(fs::directory_iterator(dir_)->path().filename(), "picture.png")
        << "no temporary left beside it";
}

TEST_F(PictureCommands, AFailedSaveNamesTheFileAndTheFaultAndChangesNothingElse) {
    const std::string path = (dir_ / "missing" / "egg.png").string();
    QString title, text;
    ModalScript script({TypeNameAndSave(path), [&](QWidget *modal) {
                            auto *box = qobject_cast<QMessageBox *>(modal);
                            ASSERT_NE(box, nullptr) << "then a message box";
                            title = box->windowTitle();
                            text = box->text();
                            box->accept();
                        }});
    const std::string caption = window_->GetWindowText();
    Save();
    ASSERT_EQ(script.played(), 2u);
    EXPECT_EQ(title, "Save Picture");
    EXPECT_TRUE(text.contains(QString::fromStdString(path))) << text.toStdString();
    EXPECT_TRUE(text.contains("No such file or directory")) << text.toStdString();
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
    EXPECT_EQ(window_->GetWindowText(), caption);
    EXPECT_EQ(PixelsOf(ClientOf(*window_)->image()), DrawnPicture());
}

TEST_F(PictureCommands, SavingAClientAreaTheMenuBarFillsWritesNoFile) {
    ASSERT_TRUE(ResizeClient(*window_, QSize(20, 0)));
    QString text;
    ModalScript script({TypeNameAndSave("empty"), [&](QWidget *modal) {
                            auto *box = qobject_cast<QMessageBox *>(modal);
                            ASSERT_NE(box, nullptr) << "then a message box";
                            text = box->text();
                            box->accept();
                        }});
    Save();
    ASSERT_EQ(script.played(), 2u);
    EXPECT_TRUE(text.contains("at least one pixel")) << text.toStdString();
    EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(PictureCommands, CopyPutsThePictureAndTheCommandOnTheClipboard) {
    window_->SendMessage(WM_COMMAND, IDM_COPY_PICTURE, 0);
    EXPECT_EQ(PixelsOf(QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32)),
              DrawnPicture());
    window_->SendMessage(WM_COMMAND, IDM_COPY_COMMAND, 0);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              "egg-render --resolution 720 --radius 5 --alpha 2.718281828 --modulus 2 "
              "--equation sine --size 120x90 --output egg.png");
}

// The command is for the picture the user sees: settings changed since its DRAW do not count
// while it shows; once a resize has wiped it (also back to its size), the next DRAW's do.
TEST_F(PictureCommands, TheCopiedCommandNamesThePictureShownOrElseTheNextDraw) {
    const auto copied = [&] {
        window_->SendMessage(WM_COMMAND, IDM_COPY_COMMAND, 0);
        return QApplication::clipboard()->text().toStdString();
    };
    const std::string kDrawn =
        "egg-render --resolution 720 --radius 5 --alpha 2.718281828 "
        "--modulus 2 --equation sine --size 120x90 --output egg.png";
    const std::string kNext =
        "egg-render --resolution 300 --radius 7 --alpha 3.5 --modulus 5 "
        "--equation squares --size ";
    // As the two dialogs store them.
    EggSettings.resolution = 300;
    EggSettings.radius = 7;
    EggSettings.alpha = 3.5;
    EggSettings.modulus = 5;
    EggSettings.equation = EQUATION_SQUARES;
    EXPECT_EQ(copied(), kDrawn);
    const auto blackAt = [&](QSize size) {
        ASSERT_TRUE(ResizeClient(*window_, size));
        ProcessEventsUntil([&] {
            const std::vector<Pixel> kept = PixelsOf(ClientOf(*window_)->image());
            return std::all_of(kept.begin(), kept.end(), [](Pixel p) { return p == kPixelBlack; });
        });
    };
    blackAt(QSize(130, 100));
    EXPECT_EQ(copied(), kNext + "130x100 --output egg.png");
    blackAt(QSize(120, 90));
    EXPECT_EQ(copied(), kNext + "120x90 --output egg.png");
    window_->SendMessage(WM_COMMAND, IDM_DRAW, 0);
    EggSettings.radius = 9;
    EXPECT_EQ(copied(), kNext + "120x90 --output egg.png");
}

TEST_F(PictureCommands, ACopyAskedForDuringADrawTakesTheFinishedPicture) {
    EggSettings.resolution = 1000;
    QApplication::clipboard()->clear();
    bool asked = false;
    const PaintWatcher watcher(ClientOf(*window_), [&] {
        if (!asked && window_->GetWindowText() == BUSY_CAPTION) {
            asked = true;
            ClientOf(*window_)->actions()[1]->trigger();  // "Copy Picture", as its key does
        }
    });
    window_->SendMessage(WM_COMMAND, IDM_DRAW, 0);
    ASSERT_TRUE(asked);
    EXPECT_TRUE(QApplication::clipboard()->image().isNull()) << "it waited for the draw";
    ProcessEventsUntil([] { return !QApplication::clipboard()->image().isNull(); });
    EXPECT_EQ(PixelsOf(QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32)),
              DrawnPicture());
}

TEST_F(PictureCommands, KeysAndTheContextMenuReachTheCommandsButNotTheMenuBar) {
    const auto *main = static_cast<QMainWindow *>(frame_.data());
    EXPECT_EQ(main->menuBar()->actions().size(), 3);
    const QList<QAction *> items = ClientOf(*window_)->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), "Save Picture As...");
    EXPECT_EQ(items[0]->shortcut(), QKeySequence("Ctrl+S"));
    EXPECT_EQ(items[1]->text(), "Copy Picture");
    EXPECT_EQ(items[1]->shortcut(), QKeySequence("Ctrl+C"));
    EXPECT_EQ(items[2]->text(), "Copy egg-render Command");
    EXPECT_TRUE(items[2]->shortcut().isEmpty());

    QApplication::clipboard()->clear();
    items[2]->trigger();
    ProcessEventsUntil([] { return !QApplication::clipboard()->text().isEmpty(); });
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith("egg-render --resolution 720"));
}

}  // namespace
