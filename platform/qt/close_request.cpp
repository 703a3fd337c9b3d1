#include "platform/close_request.h"

#include <qpa/qwindowsysteminterface_p.h>
#include <QCoreApplication>
#include <QWidget>
#include <QWindow>
#include <vector>

#include "platform/qt/frame_window.h"
#include "platform/qt/widget_handle.h"
#include "platform/wnd.h"

namespace {

using WindowSystem = QWindowSystemInterfacePrivate;
using Event = WindowSystem::WindowSystemEvent;

int reading = 0;

template <typename Kind>
Event *CopyAs(const Event &event) {
    return new Kind(static_cast<const Kind &>(event));
}

// A copy of an input event, to be queued again; null for a kind of input this does not know.
Event *CopyOfInput(const Event &event) {
    switch (event.type) {
        case WindowSystem::Close:
            return CopyAs<WindowSystem::CloseEvent>(event);
        case WindowSystem::Enter:
            return CopyAs<WindowSystem::EnterEvent>(event);
        case WindowSystem::Leave:
            return CopyAs<WindowSystem::LeaveEvent>(event);
        case WindowSystem::Mouse:
            return CopyAs<WindowSystem::MouseEvent>(event);
        case WindowSystem::Wheel:
            return CopyAs<WindowSystem::WheelEvent>(event);
        case WindowSystem::Key:
            return CopyAs<WindowSystem::KeyEvent>(event);
        case WindowSystem::Touch:
            return CopyAs<WindowSystem::TouchEvent>(event);
        case WindowSystem::Tablet:
            return CopyAs<WindowSystem::TabletEvent>(event);
        case WindowSystem::TabletEnterProximity:
            return CopyAs<WindowSystem::TabletEnterProximityEvent>(event);
        case WindowSystem::TabletLeaveProximity:
            return CopyAs<WindowSystem::TabletLeaveProximityEvent>(event);
        case WindowSystem::ContextMenu:
            return CopyAs<WindowSystem::ContextMenuEvent>(event);
        case WindowSystem::FileOpen:
            return CopyAs<WindowSystem::FileOpenEvent>(event);
        case WindowSystem::PlatformPanel:
            return CopyAs<WindowSystem::PlatformPanelEvent>(event);
#ifndef QT_NO_GESTURES
        case WindowSystem::Gesture:
            return CopyAs<WindowSystem::GestureEvent>(event);
#endif
        default:
            return nullptr;
    }
}

// Delivers what the window system sends but its user input, which it keeps, in order: Qt
// frees each event once handled, so what is kept is a copy.
class InputHolder final : public QWindowSystemEventHandler {
public:
    ~InputHolder() override {
        for (Event *event : held_)
            delete event;
    }

    bool sendEvent(Event *event) override {
        if ((event->type & WindowSystem::UserInputEvent) == 0)
            return QWindowSystemEventHandler::sendEvent(event);
        Event *copy = CopyOfInput(*event);
        if (copy == nullptr)
            return QWindowSystemEventHandler::sendEvent(event);
        held_.push_back(copy);
        return true;
    }

    bool HoldsCloseOf(const QWindow *window) const {
        for (const Event *event : held_) {
            if (event->type == WindowSystem::Close &&
                static_cast<const WindowSystem::CloseEvent *>(event)->window == window)
                return true;
        }
        return false;
    }

    // Puts what was kept back at the front of the queue, ahead of what came since.
    void QueueAgain() {
        for (auto event = held_.rbegin(); event != held_.rend(); ++event)
            WindowSystem::windowSystemEventQueue.prepend(*event);
        held_.clear();
    }

private:
    std::vector<Event *> held_;
};

}  // namespace

bool ReadingPastInput() {
    return reading > 0;
}

bool CloseRequestWaiting(const CWnd &window) {
    auto *frame = dynamic_cast<QtFrameWindow *>(QtWidget(window));
    if (frame == nullptr || frame->windowHandle() == nullptr) {
        return false;
    }
    if (frame->closeAsked()) {
        return true;
    }
    InputHolder holder;
    // Another handler would not keep the input back: then the events wait as they are.
    if (WindowSystem::eventHandler != nullptr) {
        return false;
    }
    WindowSystem::installWindowSystemEventHandler(&holder);
    ++reading;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    --reading;
    WindowSystem::removeWindowSystemEventhandler(&holder);
    if (holder.HoldsCloseOf(frame->windowHandle()) || frame->closeAsked()) {
        // The window goes, and the input it was sent goes with it.
        return true;
    }
    holder.QueueAgain();
    return false;
}
