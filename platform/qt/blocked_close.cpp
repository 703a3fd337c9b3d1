/*
 * While at least one window is blocked, and if Qt's window-system queue had no handler before,
 * keeps one there that sees events first. A close event for a blocked window whose frame can hold
 * requests ends there, marked by HoldClose; other events take Qt's normal path.
 */
#include "platform/qt/blocked_close.h"

#include <private/qguiapplication_p.h>
#include <qpa/qwindowsysteminterface_p.h>
#include <QApplication>
#include <QWidget>
#include <QWindow>

#include "platform/qt/held_requests.h"

namespace {

using WindowSystem = QWindowSystemInterfacePrivate;

HeldRequests *FrameOf(const QWindow *window) {
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() == window) {
            // Null for a top-level widget that cannot hold requests; its close event then goes on
            // to Qt.
            return dynamic_cast<HeldRequests *>(widget);
        }
    }
    return nullptr;
}

class BlockedCloseTaker final : public QWindowSystemEventHandler {
public:
    bool sendEvent(WindowSystem::WindowSystemEvent *event) override {
        if (event->type == WindowSystem::Close) {
            QWindow *window = static_cast<WindowSystem::CloseEvent *>(event)->window.data();
            if (window != nullptr && QGuiApplicationPrivate::instance()->isWindowBlocked(window)) {
                if (HeldRequests *frame = FrameOf(window)) {
                    frame->HoldClose();
                    return true;
                }
            }
        }
        return QWindowSystemEventHandler::sendEvent(event);
    }
};

BlockedCloseTaker taker;
int blockedWindows = 0;
bool installed = false;

}  // namespace

void TakeBlockedCloses() {
    // For two blocked windows the count runs 0, 1, 2, 1, 0, and only the first and last steps
    // touch the handler.
    if (blockedWindows++ > 0) {
        return;
    }
    // The queue has one handler. The other one of this backend, which holds input back during
    // a draw, is only ever there while no modal window is open.
    installed = WindowSystem::eventHandler == nullptr;
    if (installed) {
        WindowSystem::installWindowSystemEventHandler(&taker);
    }
}

void StopTakingBlockedCloses() {
    // An unpaired call leaves the count at 0.
    if (blockedWindows == 0 || --blockedWindows > 0) {
        return;
    }
    if (installed) {
        WindowSystem::removeWindowSystemEventhandler(&taker);
        installed = false;
    }
}
