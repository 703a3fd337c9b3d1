#include "platform/wnd.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include "platform/app.h"
#include "platform/client_area.h"
#include "platform/close_request.h"
#include "platform/exceptions.h"

namespace {

QRect ToQRect(const RECT &rect) {
    return QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1));
}

}  // namespace

void CWnd::SetWindowText(const char *text) {
    if (widget_ == nullptr) {
        return;
    }
    // What was drawn before the caption changes reaches the screen before it.
    if (ClientArea *client = GetClientArea()) {
        client->FlushOpenContexts();
    }
    widget_->setWindowTitle(QString::fromUtf8(text != nullptr ? text : ""));
    // Where Qt draws the title bar itself (Wayland), the new caption shows with the window's
    // next frame, which a busy program would not make until it next paints: one pixel of the
    // window painted now brings the caption with it. Elsewhere this costs one pixel's paint.
    if (widget_->isVisible()) {
        widget_->repaint(0, 0, 1, 1);
    }
}

std::string CWnd::GetWindowText() const {
    return widget_ != nullptr ? widget_->windowTitle().toStdString() : std::string();
}

void CWnd::GetClientRect(RECT *rect) const {
    *rect = {};
    if (widget_ == nullptr) {
        return;
    }
    const ClientArea *client = GetClientArea();
    const QSize size = client != nullptr ? client->shownSize() : widget_->size();
    rect->right = size.width();
    rect->bottom = size.height();
}

void CWnd::InvalidateRect(const RECT *rect, BOOL erase) {
    if (widget_ == nullptr) {
        return;
    }
    ClientArea *client = GetClientArea();
    QWidget *target = client != nullptr ? static_cast<QWidget *>(client) : widget_;
    const QRect area = rect != nullptr ? ToQRect(*rect) : target->rect();
    if (client != nullptr) {
        client->Invalidate(area, erase != FALSE);
    } else {
        target->update(area);
    }
}

void CWnd::UpdateWindow() {
    if (widget_ == nullptr) {
        return;
    }
    if (ClientArea *client = GetClientArea()) {
        client->PaintPendingNow();
    } else {
        widget_->repaint();
    }
}

BOOL CWnd::ShowWindow(int command) {
    if (widget_ == nullptr) {
        return FALSE;
    }
    const BOOL wasVisible = widget_->isVisible() ? TRUE : FALSE;
    switch (command) {
        case SW_HIDE:
            widget_->hide();
            break;
        case SW_SHOWNORMAL:
        case SW_RESTORE:
            widget_->showNormal();
            break;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
            widget_->showMinimized();
            break;
        case SW_SHOWMAXIMIZED:
            widget_->showMaximized();
            break;
        default:  // SW_SHOW, SW_SHOWNA, SW_SHOWNOACTIVATE, SW_SHOWDEFAULT: as it is
            widget_->show();
            break;
    }
    return wasVisible;
}

BOOL CWnd::DestroyWindow() {
    if (widget_ == nullptr) {
        return FALSE;
    }
    QWidget *widget = widget_;
    widget->hide();
    SendMessage(WM_DESTROY);
    // The last message: the object may be gone afterwards, so nothing of it is touched.
    SendMessage(WM_NCDESTROY);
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
            if (CWnd *window = CWnd::FromHandlePermanent(target.data())) {
                CallFromEventLoop([&] { window->SendMessage(message, wParam, lParam); });
            }
        },
        Qt::QueuedConnection);
}

}  // namespace

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (widget_ == nullptr) {
        return FALSE;
    }
    PostTo(widget_, message, wParam, lParam);
    return TRUE;
}
