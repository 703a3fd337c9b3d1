#include "platform/wnd.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include "platform/app.h"
#include "platform/backend.h"
#include "platform/close_request.h"
#include "platform/exceptions.h"
#include "platform/qt/widget_handle.h"

namespace {

QRect ToQRect(const RECT &rect) {
    return QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1));
}

}  // namespace

void backend::SetCaption(HWND window, const char *text) {
    QWidget *widget = WidgetOf(window);
    widget->setWindowTitle(QString::fromUtf8(text));
    // Where Qt draws the title bar itself (Wayland), the new caption shows with the window's
    // next frame, which a busy program would not make until it next paints: one pixel of the
    // window painted now brings the caption with it. Elsewhere this costs one pixel's paint.
    if (widget->isVisible()) {
        widget->repaint(0, 0, 1, 1);
    }
}

std::string backend::Caption(HWND window) {
    return WidgetOf(window)->windowTitle().toStdString();
}

SIZE backend::ClientSize(HWND window) {
    const QSize size = WidgetOf(window)->size();
    return {size.width(), size.height()};
}

void backend::InvalidateWindow(HWND window, const RECT *rect, bool) {
    QWidget *widget = WidgetOf(window);
    widget->update(rect != nullptr ? ToQRect(*rect) : widget->rect());
}

void backend::PaintWindowNow(HWND window) {
    WidgetOf(window)->repaint();
}

BOOL CWnd::ShowWindow(int command) {
    if (hwnd_ == nullptr) {
        return FALSE;
    }
    QWidget *widget = WidgetOf(hwnd_);
    const BOOL wasVisible = widget->isVisible() ? TRUE : FALSE;
    switch (command) {
        case SW_HIDE:
            widget->hide();
            break;
        case SW_SHOWNORMAL:
        case SW_RESTORE:
            widget->showNormal();
            break;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
            widget->showMinimized();
            break;
        case SW_SHOWMAXIMIZED:
            widget->showMaximized();
            break;
        default:  // SW_SHOW, SW_SHOWNA, SW_SHOWNOACTIVATE, SW_SHOWDEFAULT: as it is
            widget->show();
            break;
    }
    return wasVisible;
}

BOOL CWnd::DestroyWindow() {
    if (hwnd_ == nullptr) {
        return FALSE;
    }
    QWidget *widget = WidgetOf(hwnd_);
    widget->hide();
    SendDestroyMessages();
    widget->deleteLater();
    return TRUE;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return WindowProc(message, wParam, lParam);
}

namespace {

void PostTo(QWidget *widget, UINT message, WPARAM wParam, LPARAM lParam) {
    QPointer<QWidget> target = widget;
    QMetaObject::invokeMethod(
        widget,
        [target, message, wParam, lParam] {
            // A message posted before a draw waits for its end, as input does.
            if (ReadingPastInput()) {
                if (!target.isNull()) {
                    PostTo(target.data(), message, wParam, lParam);
                }
                return;
            }
            if (CWnd *window = CWnd::FromHandlePermanent(HandleOf(target.data()))) {
                CallFromEventLoop([&] { window->SendMessage(message, wParam, lParam); });
            }
        },
        Qt::QueuedConnection);
}

}  // namespace

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd_ == nullptr) {
        return FALSE;
    }
    PostTo(WidgetOf(hwnd_), message, wParam, lParam);
    return TRUE;
}
