// What of the main window only Qt's widgets can tell: the menu bar and the file dialog are
// Qt's own in the window, not the desktop's, and the client area shows the arrow cursor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>

#include "platform/qt/widget_handle.h"
#include "res/resource_ids.h"
#include "tests/platform/qt/qt_test_support.h"
#include "tests/shell/shown_egg_window.h"

namespace {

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

}  // namespace
