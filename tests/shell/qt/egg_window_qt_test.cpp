// What of the main window only Qt's widgets can tell: the menu bar and the file dialog are
// Qt's own in the window, not the desktop's, and the client area shows the arrow cursor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/qt/widget_handle.h"
#include "res/resource_ids.h"
#include "tests/platform/qt/qt_test_support.h"
#include "tests/shell/qt/modal_script.h"
#include "tests/shell/shown_egg_window.h"

namespace {

namespace fs = std::filesystem;

using EggWindowOnQt = ShownEggWindow;

TEST_F(EggWindowOnQt, TheMenuBarIsTheWindowsOwnAndTheClientShowsTheArrow) {
    const auto *frame = qobject_cast<QMainWindow *>(QtWidget(*window_));
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->menuBar()->isNativeMenuBar());
    EXPECT_EQ(ClientOf(*window_)->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(EggWindowOnQt, TheFileDialogIsQtsOwnAndOpensInTheCurrentFolder) {
    bool seen = false;
    bool native = true;
    QString folder;
    QTimer poll;
    poll.callOnTimeout([&] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            seen = true;
            native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
            folder = dialog->directory().absolutePath();
            dialog->reject();
        }
    });
    poll.start(5);
    window_->SendMessage(WM_COMMAND, IDM_SAVE_PICTURE, 0);
    ASSERT_TRUE(seen);
    EXPECT_FALSE(native);
    EXPECT_EQ(folder, QDir::currentPath());
}

// Saving in each type the dialog offers, which only Qt's dialog lets a test choose.
using PictureTypesOnQt = DrawnEggInFolder;

// Each name gets the type it says, with the chosen type's extension where it says none; a name
// of another type gets a message and no file, never a PNG under another type's name.
TEST_F(PictureTypesOnQt, SaveWritesTheTypeTheNameSays) {
    struct Case {
        const char *typed;
        const char *filter;  // the type chosen in the dialog, or null for the first
        const char *file;    // what is written, or null for none
        const char *magic;   // what it starts with
    };
    const Case cases[] = {
        {"plain", nullptr, "plain.png", "\x89PNG"},
        {"chosen", "GIF images (*.gif)", "chosen.gif", "GIF89a"},
        {"typed.gif", nullptr, "typed.gif", "GIF89a"},
        {"UPPER.GIF", nullptr, "UPPER.GIF", "GIF89a"},
        {"typed.png", "GIF images (*.gif)", "typed.png", "\x89PNG"},
        {"photo.jpg", nullptr, nullptr, nullptr},
        {"photo.jpg", "GIF images (*.gif)", nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.filter != nullptr ? " as GIF" : ""));
        bool offered = false;
        QString message;
        QtModalScript script({[&](QWidget *modal) {
                                  auto *dialog = qobject_cast<QFileDialog *>(modal);
                                  ASSERT_NE(dialog, nullptr) << "a file dialog first";
                                  offered = dialog->nameFilters().size() == 2 &&
                                            dialog->nameFilters()[1].contains("*.gif");
                                  if (c.filter != nullptr) {
                                      dialog->selectNameFilter(c.filter);
                                      emit dialog->filterSelected(c.filter);  // as the user's pick
                                  }
                                  QtTypeNameAndSave(c.typed)(modal);
                              },
                              [&](QWidget *modal) {
                                  if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                                      message = box->text();
                                      box->accept();
                                  }
                              }});
        Save();
        EXPECT_TRUE(offered) << "the dialog offers PNG and GIF";
        if (c.file == nullptr) {
            EXPECT_TRUE(message.contains(".png") && message.contains(".gif"))
                << message.toStdString();
            EXPECT_TRUE(fs::is_empty(dir_));
            continue;
        }
        EXPECT_TRUE(message.isEmpty()) << message.toStdString();
        std::ifstream in(dir_ / c.file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.substr(0, std::string(c.magic).size()), c.magic) << c.file;
        fs::remove(dir_ / c.file);
    }
}

}  // namespace
