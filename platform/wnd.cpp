#include "platform/wnd.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include "platform/app.h"
#include "platform/client_area.h"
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

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (widget_ == nullptr) {
        return FALSE;
    }
    QPointer<QWidget> target = widget_;
    QMetaObject::invokeMethod(
        widget_,
        [target, message, wParam, lParam] {
            if (CWnd *window = FromHandlePermanent(target.data())) {
                CallFromEventLoop([&] { window->SendMessage(message, wParam, lParam); });
            }
        },
        Qt::QueuedConnection);
    return TRUE;
}
