#include "platform/qt/modal_focus.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace {

// The widget window the keyboard went to, when the topmost modal window blocks it; null when
// it went to that modal window, to one of its own, or to a popup (which takes the keyboard
// for a moment by design).
QWidget *BlockedWindowGivenFocus(QWindow *focused, QWidget *modal) {
    if (focused == nullptr || modal == nullptr) {
        return nullptr;
    }
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() != focused) {
            continue;
        }
        const bool ownWindow = widget == modal || modal->isAncestorOf(widget);
        const bool popup = widget->windowType() == Qt::Popup;
        return ownWindow || popup ? nullptr : widget;
    }
    return nullptr;
}

void GiveKeyboardBackToTheModalWindow(QWindow *focused) {
    QWidget *modal = QApplication::activeModalWidget();
    if (BlockedWindowGivenFocus(focused, modal) == nullptr) {
        return;
    }
    // After Qt has finished with the activation that took the keyboard away.
    QMetaObject::invokeMethod(
        modal,
        [target = QPointer<QWidget>(modal)] {
            if (target != nullptr && target->isVisible()) {
                target->raise();
                target->activateWindow();
            }
        },
        Qt::QueuedConnection);
}

}  // namespace

void KeepKeyboardWithModalWindows() {
    static QPointer<QCoreApplication> installedOn;
    QCoreApplication *application = QCoreApplication::instance();
    if (application == nullptr || installedOn == application) {
        return;
    }
    installedOn = application;
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, application,
                     &GiveKeyboardBackToTheModalWindow);
}
