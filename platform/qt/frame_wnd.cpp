/*
 * Backs a frame window object with a Qt widget. Create looks up the window class and menu first,
 * then builds, fills and sizes the widget, attaches its handle and shows it last. From then on the
 * handle ties object and widget together, and GetClientArea trusts frame_ only while that handle
 * still names the same widget.
 */
#include "platform/frame_wnd.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <string>

#include "platform/app.h"
#include "platform/frame_request.h"
#include "platform/gdi.h"
#include "platform/qt/frame_window.h"
#include "platform/qt/modal_focus.h"
#include "platform/qt/outside_destruction.h"
#include "platform/qt/widget_handle.h"
#include "platform/resource_table.h"
#include "platform/window_class.h"

namespace {

// The client size a window of default size gets: room for the egg of the default settings
// (about 373 pixels across) with a margin all round.

QIcon IconOf(const IconResource &resource) {
    QIcon icon;
    for (const IconResource::Image &image : resource.images) {
        const QImage picture(reinterpret_cast<const uchar *>(image.pixels.data()), image.side,
                             image.side, image.side * 4, QImage::Format_ARGB32);
        // The QImage above only borrows the resource's pixels, in rows of side * 4 bytes (128 for
        // a side of 32); copy() gives the pixmap an image that owns its data.
        icon.addPixmap(QPixmap::fromImage(picture.copy()));
    }
    return icon;
}

// Create calls this after SetMenu, because a default size adds the menu's height. CW_USEDEFAULT in
// rect.left leaves the position unset, and rect.top is then ignored.
void PlaceWindow(QtFrameWindow *frame, const RECT &rect) {
    if (rect.left != CW_USEDEFAULT) {
        frame->move(rect.left, rect.top);
    }
    if (const std::optional<SIZE> asked = RequestedFrameSize(rect)) {
        frame->resize(asked->cx, asked->cy);
        return;
    }
    QSize size(kDefaultClientSize.cx, kDefaultClientSize.cy);
    if (frame->menuWidget() != nullptr) {
        size.rheight() += frame->menuWidget()->sizeHint().height();
    }
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // Each dimension is capped on its own: 600 by 900 with 1920 by 860 available becomes 600
        // by 860.
        size = size.boundedTo(screen->availableGeometry().size());
    }
    frame->resize(size);
}

}  // namespace

CFrameWnd::~CFrameWnd() {
    // A null handle means there is no widget to delete, as when Create returned FALSE.
    if (hwnd_ != nullptr) {
        delete WidgetOf(Detach());
    }
}

BOOL CFrameWnd::Create(const char *className, const char *windowName, DWORD style, const RECT &rect,
                       CWnd *parent, const char *menuName) {
    const std::optional<FrameRequest> request = FindFrameRequest(*this, className, menuName);
    // Refused before the widget is allocated, so a failed call leaves nothing to undo.
    if (!request) {
        return FALSE;
    }
    const WindowClass *windowClass = request->windowClass;
    const std::span<const MenuItemTemplate> menuItems = request->menu;

    auto *frame =
        new QtFrameWindow(*windowClass, QSize(kDefaultClientSize.cx, kDefaultClientSize.cy),
                          parent != nullptr ? QtWidget(*parent) : nullptr);
    frame->setWindowTitle(QString::fromUtf8(windowName != nullptr ? windowName : ""));
    if (windowClass->icon != nullptr) {
        frame->setWindowIcon(IconOf(*windowClass->icon));
    }
    if (!menuItems.empty()) {
        frame->SetMenu(menuItems);
    }
    PlaceWindow(frame, rect);
    frame_ = frame;
    Attach(HandleOf(frame));
    WatchForWindowsDestroyedFromOutside();
    // The window's own message boxes and file dialogs are modal over it as dialogs are.
    KeepKeyboardWithModalWindows();
    // Shown only once the handle is attached, so events that showing causes can already find the
    // object.
    if ((style & WS_VISIBLE) != 0) {
        frame->show();
    }
    return TRUE;
}

ClientArea *CFrameWnd::GetClientArea() const {
    // The frame is Qt's to delete, with its widget; the object knows it only while attached.
    return hwnd_ != nullptr && WidgetOf(hwnd_) == static_cast<QtFrameWindow *>(frame_)
               ? frame_->client()
               : nullptr;
}

// The object frees itself here, so it must come from new and must not be touched afterwards.
void CFrameWnd::PostNcDestroy() {
    delete this;
}
