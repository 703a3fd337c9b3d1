#include "platform/qt/frame_window.h"

#include <QCloseEvent>
#include <QResizeEvent>
#include <QWindowStateChangeEvent>

#include "platform/close_request.h"
#include "platform/exceptions.h"
#include "platform/qt/menu_bar.h"
#include "platform/qt/widget_handle.h"
#include "platform/wnd.h"

QtFrameWindow::QtFrameWindow(const WindowClass &windowClass, QSize defaultClientSize,
                             QWidget *parent)
    : QMainWindow(parent, Qt::Window),
      client_(new QtClientArea(windowClass, defaultClientSize, this)) {
    setCentralWidget(client_);
    setContextMenuPolicy(Qt::NoContextMenu);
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

void QtFrameWindow::closeEvent(QCloseEvent *event) {
    // The window object decides; by default it destroys the window. Not while the program is
    // busy with it, as in a draw: that ends first.
    event->ignore();
    if (ReadingPastInput()) {
        closeAsked_ = true;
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
