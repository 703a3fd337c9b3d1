#include "platform/qt/frame_window.h"

#include <QCloseEvent>
#include <QResizeEvent>
#include <QWindowStateChangeEvent>

#include "platform/close_request.h"
#include "platform/exceptions.h"
#include "platform/qt/blocked_close.h"
#include "platform/qt/menu_bar.h"
#include "platform/qt/outside_destruction.h"
#include "platform/qt/widget_handle.h"
#include "platform/wnd.h"

QtFrameWindow::QtFrameWindow(const WindowClass &windowClass, QSize defaultClientSize,
                             QWidget *parent)
    : QMainWindow(parent, Qt::Window),
      client_(new QtClientArea(windowClass, defaultClientSize, this)) {
    setCentralWidget(client_);
    setContextMenuPolicy(Qt::NoContextMenu);
}

QtFrameWindow::~QtFrameWindow() {
    if (blocked_) {
        StopTakingBlockedCloses();
    }
}

void QtFrameWindow::SetMenu(std::span<const MenuItemTemplate> items) {
    auto *bar = new WrappingMenuBar(this);
    setMenuBar(bar);
    // The menu belongs in the window, whatever global menu the desktop may offer.
    bar->setNativeMenuBar(false);
    for (const MenuItemTemplate &item : items) {
        QAction *action = bar->addAction(QString::fromUtf8(item.text));
        const WORD id = item.id;
        // Posted, not sent: the command runs from the event loop once the menu bar is done
        // with the click, as a menu command does.
        connect(action, &QAction::triggered, this, [this, id] {
            if (CWnd *window = CWnd::FromHandlePermanent(HandleOf(this))) {
                window->PostMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
            }
        });
    }
}

bool QtFrameWindow::event(QEvent *event) {
    switch (event->type()) {
        case QEvent::WindowBlocked:
            if (!blocked_) {
                blocked_ = true;
                TakeBlockedCloses();
            }
            break;
        case QEvent::WindowUnblocked:
            if (blocked_) {
                blocked_ = false;
                StopTakingBlockedCloses();
            }
            // Later, from the event loop: the modal window's loop is still on the stack, and
            // the window object that runs it must outlive it.
            if (destructionHeld_) {
                destructionHeld_ = false;
                closeHeld_ = false;
                EndWindowDestroyedFromOutside(this);
            }
            if (closeHeld_) {
                closeHeld_ = false;
                QMetaObject::invokeMethod(
                    this, [this] { Close(); }, Qt::QueuedConnection);
            }
            break;
        default:
            break;
    }
    return QMainWindow::event(event);
}

void QtFrameWindow::closeEvent(QCloseEvent *event) {
    event->ignore();
    Close();
}

void QtFrameWindow::Close() {
    // The window object decides; by default it destroys the window. Not while the program is
    // busy with it, as in a draw: that ends first. Nor while a modal window blocks it, whose
    // owner must not go from under it: the close waits until that has ended.
    if (ReadingPastInput()) {
        closeAsked_ = true;
        return;
    }
    if (blocked_) {
        closeHeld_ = true;
        return;
    }
    if (CWnd *window = CWnd::FromHandlePermanent(HandleOf(this))) {
        CallFromEventLoop([window] { window->SendMessage(WM_CLOSE); });
    }
}

void QtFrameWindow::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    // A client area the layout has put out of the window stays there as the frame resizes,
    // yet its width follows the frame's.
    client_->FollowGeometry();
}

void QtFrameWindow::changeEvent(QEvent *event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) {
        return;
    }
    // Coming back from the task bar repaints the whole client area with the background.
    const auto *change = static_cast<QWindowStateChangeEvent *>(event);
    if ((change->oldState() & Qt::WindowMinimized) && !(windowState() & Qt::WindowMinimized)) {
        client_->Invalidate(nullptr, true);
    }
}
