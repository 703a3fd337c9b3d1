/*
 * Plays scripted user actions into a modal dialog from inside Qt's event loop. RunModal puts the
 * steps into a shared script, schedules the first with a zero timer and then blocks in DoModal.
 * Each step schedules its successor before it runs, so a step that blocks in a message box's
 * nested loop is still followed by the next one. The step builders return closures that look up
 * the topmost modal window when they run, not when they are built. Problems are reported as gtest
 * failures, and a watchdog ends a dialog that never closes.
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

#include "core/settings.h"
#include "platform/modal_dialog.h"
#include "platform/qt/widget_handle.h"

namespace {

// Covers the whole run, not one step: the timer is started once and is not restarted between
// steps.
constexpr int kWatchdogMs = 5000;

struct Script {
    std::vector<Step> steps;
    size_t next = 0;
    bool finished = false;
};

void PlayNext(const std::shared_ptr<Script> &script) {
    // The lambda shares ownership of the script, so a timer still pending when RunModal returns
    // finds live state, sees finished set and does nothing.
    QTimer::singleShot(0, [script] {
        if (script->finished || script->next >= script->steps.size()) {
            return;
        }
        const Step step = script->steps[script->next++];
        // Must come before step(): if step opens a message box it does not return until a later
        // step has dismissed that box.
        PlayNext(script);
        step();
    });
}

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
    ADD_FAILURE() << "no control " << id << " in the topmost modal window";
    return nullptr;
}

// Falls back to the window itself when none of its children has the focus, so that a key still has
// a target.
QWidget *FocusedIn(QWidget *window) {
    if (window == nullptr) {
        return nullptr;
    }
    return window->focusWidget() != nullptr ? window->focusWidget() : window;
}

// Closes whatever message boxes are open over the dialog, then the dialog.
void Abandon(CModalDialog &dialog) {
    // Each pass has to take the top box away, because the loop ends only when the active modal
    // widget is no longer a message box.
    while (auto *box = qobject_cast<QMessageBox *>(TopModalWindow())) {
        ADD_FAILURE() << "message box left open: " << box->text().toStdString();
        box->done(QMessageBox::Ok);
        box->hide();
    }
    dialog.EndDialog(kAbandoned);
}

}  // namespace

int RunModal(CModalDialog &dialog, std::vector<Step> steps) {
    auto script = std::make_shared<Script>();
    script->steps = std::move(steps);
    script->steps.push_back([&dialog] {
        const QWidget *window = QtWidget(dialog);
        if (window != nullptr && window->isVisible()) {
            ADD_FAILURE() << "the dialog is still open after the last step";
            Abandon(dialog);
        }
    });
    // The index of the closing check, which equals the number of the caller's steps. With three
    // steps last is 3; if DoModal returns when next is 2, the message names step 3 of 3.
    const size_t last = script->steps.size() - 1;

    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&dialog] {
        ADD_FAILURE() << "the dialog hung";
        Abandon(dialog);
    });
    watchdog.start(kWatchdogMs);

    PlayNext(script);
    const int result = dialog.DoModal();
    script->finished = true;
    if (script->next < last) {
        ADD_FAILURE() << "the dialog closed before step " << script->next + 1 << " of " << last;
    }
    return result;
}

Step TypeInto(int id, std::string text) {
    return [id, text] {
        auto *edit = qobject_cast<QLineEdit *>(ControlOfTopModalWindow(id));
        ASSERT_NE(edit, nullptr) << "no edit field " << id;
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, QString::fromUtf8(text));
        // Reads the field back, so text that the field refused or cut short fails here and not in
        // a later step.
        EXPECT_EQ(edit->text().toStdString(), text);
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
            control->setFocus(Qt::TabFocusReason);
        }
    };
}

Step PressKey(Qt::Key key) {
    return [key] {
        QWidget *target = FocusedIn(TopModalWindow());
        ASSERT_NE(target, nullptr) << "no modal window for the key";
        QTest::keyClick(target, key);
    };
}

Step CloseFromTitleBar() {
    return [] {
        QWidget *window = TopModalWindow();
        ASSERT_TRUE(window != nullptr && window->windowHandle() != nullptr);
        QCloseEvent close;
        QCoreApplication::sendEvent(window->windowHandle(), &close);
    };
}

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

TestOwner::TestOwner() : window_(std::make_unique<QWidget>()) {
    window_->setWindowTitle(QStringLiteral("owner"));
    window_->setGeometry(100, 80, 640, 480);
    window_->show();
    hwnd_ = HandleOf(window_.get());
}

TestOwner::~TestOwner() {
    // Runs before window_ is destroyed, so the base class destructor finds no handle to a widget
    // that is gone.
    hwnd_ = nullptr;
}

void FreshSettingsTest::SetUp() {
    EggSettings = EggSettingsRecord{};
}

void FreshSettingsTest::TearDown() {
    EggSettings = EggSettingsRecord{};
}
