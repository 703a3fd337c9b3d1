#include "platform/qt/outside_destruction.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "platform/close_request.h"
#include "platform/exceptions.h"
#include "platform/qt/held_requests.h"
#include "platform/qt/widget_handle.h"
#include "platform/wnd.h"

namespace {

class DestroyedFromOutside final : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override {
        if (eventType != "xcb_generic_event_t") {
            return false;
        }
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7F) != XCB_DESTROY_NOTIFY) {
            return false;
        }
        const auto *destroyed = static_cast<const xcb_destroy_notify_event_t *>(message);
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->internalWinId() == destroyed->window) {
                EndWindowDestroyedFromOutside(widget);
            }
        }
        return false;
    }
};

}  // namespace

// A window of a window object goes as DestroyWindow takes it, without a close request that
// could be refused; any other (a modal dialog, a message box) is closed as from its title bar,
// so that its modal loop ends and the window under it takes input again. While the program is
// busy with the window, as in a draw, that ends first: the window counts as asked to close.
// While a modal window blocks it, that modal window's loop runs under the window object, and
// the modal window is the window's child: both wait until it has ended.
void EndWindowDestroyedFromOutside(QWidget *widget) {
    QMetaObject::invokeMethod(
        widget,
        [target = QPointer<QWidget>(widget)] {
            if (target == nullptr) {
                return;
            }
            auto *frame = dynamic_cast<HeldRequests *>(target.data());
            if (ReadingPastInput()) {
                if (frame != nullptr) {
                    frame->AskToClose();
                }
                EndWindowDestroyedFromOutside(target.data());
                return;
            }
            if (frame != nullptr && frame->blocked()) {
                frame->HoldDestruction();
                return;
            }
            if (CWnd *window = CWnd::FromHandlePermanent(HandleOf(target.data()))) {
                CallFromEventLoop([window] { window->DestroyWindow(); });
            } else {
                CallFromEventLoop([&target] { target->close(); });
            }
        },
        Qt::QueuedConnection);
}

void WatchForWindowsDestroyedFromOutside() {
    static bool started = false;
    if (started || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return;
    }
    started = true;
    // Lives as long as the application that dispatches to it.
    static DestroyedFromOutside filter;
    QCoreApplication::instance()->installNativeEventFilter(&filter);
}
