// A close request to a frame window that a modal window blocks, on Qt's offscreen platform:
// whichever way it reaches Qt, the window object sees it once, after the modal window has gone.
#include <gtest/gtest.h>

#include <qpa/qwindowsysteminterface.h>
#include <QDialog>
#include <QWindow>

#include "platform/frame_wnd.h"
#include "platform/gdi.h"
#include "platform/qt/widget_handle.h"
#include "tests/platform/qt/qt_test_support.h"

namespace {

using namespace std::chrono_literals;

// Counts the close requests it gets instead of ending.
class CloseCounter : public CFrameWnd {
public:
    int closes = 0;

protected:
    void OnClose() override { ++closes; }
};

struct CloseCase {
    const char *name;
    void (*send)(QWindow *window);
};

void PrintTo(const CloseCase &c, std::ostream *out) {
    *out << c.name;
}

class BlockedClose : public testing::TestWithParam<CloseCase> {};

TEST_P(BlockedClose, ReachesTheWindowOnceTheModalWindowHasGone) {
    CloseCounter frame;
    ASSERT_TRUE(
        frame.Create(AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, LoadCursorA(nullptr, IDC_ARROW),
                                         static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))),
                     "Blocked"));
    ShowAndExpose(frame);
    QWidget *widget = QtWidget(frame);
    QDialog modal(widget);
    modal.setWindowModality(Qt::WindowModal);
    modal.show();
    ASSERT_TRUE(ProcessEventsUntil([&] { return modal.isVisible(); }));

    GetParam().send(widget->windowHandle());
    ProcessEventsUntil([] { return false; }, 300ms);
    EXPECT_EQ(frame.closes, 0) << "the close came while the modal window was open";
    EXPECT_TRUE(modal.isVisible());

    modal.hide();
    EXPECT_TRUE(ProcessEventsUntil([&] { return frame.closes > 0; }))
        << "the close request was lost";
    ProcessEventsUntil([] { return false; }, 100ms);
    EXPECT_EQ(frame.closes, 1);

    // Held once: a later modal window brings nothing back.
    modal.show();
    ProcessEventsUntil([] { return false; }, 100ms);
    modal.hide();
    ProcessEventsUntil([] { return false; }, 100ms);
    EXPECT_EQ(frame.closes, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, BlockedClose,
    testing::Values(
        // The window system's queue, as X11's close request comes.
        CloseCase{"QueuedRequest",
                  [](QWindow *window) { QWindowSystemInterface::handleCloseEvent(window); }},
        // QWindow::close, as Wayland's close request comes.
        CloseCase{"WindowClose", [](QWindow *window) { window->close(); }}),
    [](const testing::TestParamInfo<CloseCase> &info) { return info.param.name; });

}  // namespace
