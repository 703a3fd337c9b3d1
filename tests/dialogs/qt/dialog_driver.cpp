/*
 * Plays a test's steps against a real Qt dialog from inside the event loop that DoModal runs.
 * RunModal queues the first step before it enters DoModal, and each step queues its successor
 * before it acts, so the chain carries on in whichever nested loop is running. The step makers
 * return closures that look up the topmost modal window only when they run, so the same step can
 * reach the dialog or a box over it. The functions that read state take the dialog itself and are
 * to be called while it is open. A watchdog ends a run that stalls.
 */
#include "tests/dialogs/dialog_driver.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "platform/modal_dialog.h"
#include "platform/qt/widget_handle.h"
#include "tests/dialogs/modal_steps.h"

namespace {

// Covers the whole run of one dialog, not each step: the timer is started once.
constexpr int kWatchdogMs = 5000;

// Each step comes once what the step before it posted (a command, the quit message) has been
// handled: the second turn is queued behind it. The first is queued before the step runs, so
// that a step that opens a message box hands the next step to the box's own loop.
void PlayNext(const std::shared_ptr<ModalSteps> &script) {
    // The closures share ownership of the script because one may still be queued when RunModal
    // returns. It then finds HasNext false, since Finish has been called, and touches nothing
    // else.
    QTimer::singleShot(0, [script] {
        QTimer::singleShot(0, [script] {
            if (!script->HasNext()) {
                return;
            }
            const Step step = script->TakeNext();
            PlayNext(script);
            step();
        });
    });
}

// A message box hides the dialog under it from this lookup until it is closed.
QWidget *TopModalWindow() {
    return QApplication::activeModalWidget();
}

QWidget *ControlOfTopModalWindow(int id) {
    QWidget *window = TopModalWindow();
    if (window != nullptr) {
        for (QWidget *child : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (GetDlgCtrlID(child) == id) {
                return child;
            }
        }
    }
    // The failure is recorded here, so callers need only skip their action on null.
    ADD_FAILURE() << "no control " << id << " in the topmost modal window";
    return nullptr;
}

QWidget *FocusedIn(QWidget *window) {
    if (window == nullptr) {
        return nullptr;
    }
    // With no focused child the keys go to the window itself, so Escape can still close it.
    return window->focusWidget() != nullptr ? window->focusWidget() : window;
}

// Closes whatever message boxes are open over the dialog, then the dialog.
void Abandon(CModalDialog &dialog) {
    // Works from the top down, and ends only because each box stops being the active modal widget
    // once it is hidden. Each box also leaves its text in the test's output.
    while (auto *box = qobject_cast<QMessageBox *>(TopModalWindow())) {
        ADD_FAILURE() << "message box left open: " << box->text().toStdString();
        box->done(QMessageBox::Ok);
        box->hide();
    }
    dialog.EndDialog(kAbandoned);
}

}  // namespace

int RunModal(CModalDialog &dialog, std::vector<Step> steps) {
    auto script = std::make_shared<ModalSteps>(dialog, std::move(steps), &Abandon);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout,
                     [&script] { script->Abandon("the dialog hung"); });
    // Runs in the dialog's own loop, so it also fires while a message box is waiting.
    watchdog.start(kWatchdogMs);

    // Has to come before DoModal, which does not return until the dialog ends.
    PlayNext(script);
    const int result = dialog.DoModal();
    script->Finish();
    return result;
}

// Replaces the field's content as a user would: click, select all, delete, type. An empty text
// just leaves the field empty. The last check catches a field that refuses or alters some of the
// keys.
Step TypeInto(int id, std::string text) {
    return [id, text] {
        auto *edit = qobject_cast<QLineEdit *>(ControlOfTopModalWindow(id));
        ASSERT_NE(edit, nullptr) << "no edit field " << id;
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, QString::fromUtf8(text));
        EXPECT_EQ(edit->text().toStdString(), text);
    };
}

// Unlike TypeInto, clears nothing first: whether the old text goes depends on what the focused
// field has selected.
Step TypeKeys(std::string text) {
    return [text] {
        QWidget *target = FocusedIn(TopModalWindow());
        ASSERT_NE(target, nullptr) << "no focused control for the keys";
        QTest::keyClicks(target, QString::fromUtf8(text));
    };
}

Step AwaitKeyboard() {
    return [] {
        QWidget *window = TopModalWindow();
        ASSERT_NE(window, nullptr) << "no modal window";
        // The offscreen platform activates a window only when asked; the steps after this one
        // come once the activation has been handled.
        window->activateWindow();
    };
}

Step Click(int id) {
    return [id] {
        if (QWidget *control = ControlOfTopModalWindow(id)) {
            QTest::mouseClick(control, Qt::LeftButton);
        }
    };
}

Step FocusOn(int id) {
    return [id] {
        if (QWidget *control = ControlOfTopModalWindow(id)) {
            // The reason matters: a QLineEdit selects its whole text when it gains focus by Tab,
            // but not when focus is set for other reasons.
            control->setFocus(Qt::TabFocusReason);
        }
    };
}

namespace {

Qt::Key QtKey(Key key) {
    switch (key) {
        case Key::kReturn:
            return Qt::Key_Return;
        case Key::kEscape:
            return Qt::Key_Escape;
        case Key::kSpace:
            return Qt::Key_Space;
        case Key::kTab:
            return Qt::Key_Tab;
    }
    return Qt::Key_unknown;
}

}  // namespace

// Sent to the focused control, not to the dialog. A key the control ignores passes up to its
// parents, which is how Escape in an edit field reaches the dialog.
Step PressKey(Key key) {
    return [key] {
        QWidget *target = FocusedIn(TopModalWindow());
        ASSERT_NE(target, nullptr) << "no modal window for the key";
        QTest::keyClick(target, QtKey(key));
    };
}

Step CloseFromTitleBar() {
    return [] {
        QWidget *window = TopModalWindow();
        ASSERT_TRUE(window != nullptr && window->windowHandle() != nullptr);
        QCloseEvent close;
        // Sent to the QWindow, where the window system's own close request arrives, rather than
        // calling the widget's close.
        QCoreApplication::sendEvent(window->windowHandle(), &close);
    };
}

// Checks the box's text, title, icon, buttons and parent before clicking OK. A mismatch does not
// stop the click, so the box closes and the remaining steps can go on.
Step DismissError(CModalDialog &dialog, std::string text) {
    return [&dialog, text] {
        auto *box = qobject_cast<QMessageBox *>(TopModalWindow());
        ASSERT_NE(box, nullptr) << "no message box; expected \"" << text << "\"";
        EXPECT_EQ(box->text().toStdString(), text);
        EXPECT_EQ(box->windowTitle().toStdString(), "ERROR");
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
        EXPECT_EQ(box->buttons().size(), 1);
        EXPECT_EQ(box->parentWidget(), QtWidget(dialog));
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    };
}

std::string TextOf(const CModalDialog &dialog, int id) {
    QWidget *control = WidgetOf(dialog.GetDlgItem(id));
    if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        return edit->text().toStdString();
    }
    if (auto *button = qobject_cast<QAbstractButton *>(control)) {
        return button->text().toStdString();
    }
    ADD_FAILURE() << "no text control " << id;
    return {};
}

bool IsChecked(const CModalDialog &dialog, int id) {
    auto *box = qobject_cast<QAbstractButton *>(WidgetOf(dialog.GetDlgItem(id)));
    EXPECT_NE(box, nullptr) << "no button " << id;
    return box != nullptr && box->isChecked();
}

bool IsEnabled(const CModalDialog &dialog, int id) {
    QWidget *control = WidgetOf(dialog.GetDlgItem(id));
    EXPECT_NE(control, nullptr) << "no control " << id;
    return control != nullptr && control->isEnabled();
}

bool IsShown(const CModalDialog &dialog) {
    const QWidget *window = QtWidget(dialog);
    // False also when the dialog has no window at all. ModalSteps relies on this for its check
    // after the last step.
    return window != nullptr && window->isVisible();
}

int FocusedControl(const CModalDialog &dialog) {
    const QWidget *window = QtWidget(dialog);
    return window != nullptr ? GetDlgCtrlID(window->focusWidget()) : 0;
}

bool ControlsHaveWindows() {
    return true;
}

void PutText(CModalDialog &dialog, int id, const std::string &text) {
    auto *edit = qobject_cast<QLineEdit *>(WidgetOf(dialog.GetDlgItem(id)));
    ASSERT_NE(edit, nullptr) << "no edit field " << id;
    // Sets the text without key or mouse events, so the focus stays where it was.
    edit->setText(QString::fromUtf8(text));
}

struct TestOwner::Window {
    QWidget widget;
};

TestOwner::TestOwner() : window_(std::make_unique<Window>()) {
    QWidget &widget = window_->widget;
    widget.setWindowTitle(QStringLiteral("owner"));
    widget.setGeometry(100, 80, 640, 480);
    widget.show();
    hwnd_ = HandleOf(&widget);
}

// Defined here because the unique_ptr needs the complete Window to delete it. The handle is
// cleared first, while the widget still exists: members are destroyed after this body.
TestOwner::~TestOwner() {
    hwnd_ = nullptr;
}
