// The client-area drawing context: it needs a window, draws what the raster code draws onto
// the window's own picture, and puts it on the screen while it works and before the caption
// changes.
#include <gtest/gtest.h>

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <algorithm>
#include <thread>
#include <utility>

#include "platform/client_dc.h"
#include "platform/exceptions.h"
#include "platform/frame_wnd.h"
#include "platform/gdi.h"
#include "platform/qt/widget_handle.h"
#include "platform/window_class.h"
#include "tests/platform/qt/qt_test_support.h"

namespace {

// Gives each test a shown frame with a black background and a client area of exactly 64 by 48
// pixels. The tests build their expected RasterImage at the same size, so the pixel lists compare
// one for one.
class ClientDC : public testing::Test {
protected:
    void SetUp() override {
        const char *name =
            AfxRegisterWndClass(0, nullptr, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ASSERT_TRUE(frame_.Create(name, "Drawing"));
        ShowAndExpose(frame_);
        ASSERT_TRUE(ResizeClient(frame_, QSize(64, 48)));
    }

    CFrameWnd frame_;
};

// The draw keeps the window from its input: from the first context's opening to the last
// one's closing the pointer over the frame (its menu bar) and the client area is the wait
// cursor, and then the class's cursor again.
TEST(ClientDCCursor, ThePointerWaitsWhileAContextIsOpen) {
    const char *name = AfxRegisterWndClass(0, LoadCursorA(nullptr, IDC_ARROW),
                                           static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    CFrameWnd frame;
    ASSERT_TRUE(frame.Create(name, "Drawing"));
    ShowAndExpose(frame);
    ASSERT_TRUE(ResizeClient(frame, QSize(64, 48)));
    QWidget *client = ClientOf(frame);
    QWidget *window = client->window();
    // Reads both cursors afresh at each call. Only the client area's shape is pinned to the arrow;
    // the frame's is compared with whatever it was before.
    const auto shapes = [&] {
        return std::pair(window->cursor().shape(), client->cursor().shape());
    };
    const auto before = shapes();
    EXPECT_EQ(before.second, Qt::ArrowCursor);
    {
        CClientDC dc(&frame);
        EXPECT_EQ(shapes(), std::pair(Qt::WaitCursor, Qt::WaitCursor));
        { CClientDC second(&frame); }
        // Closing the inner context must not bring the arrow back while the outer one is still
        // open.
        EXPECT_EQ(shapes(), std::pair(Qt::WaitCursor, Qt::WaitCursor)) << "the first is open";
    }
    EXPECT_EQ(shapes(), before);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A window object without a system window and a null pointer must both end in the same exception,
// raised by the constructor.
TEST(ClientDCWithoutWindow, RaisesTheResourceException) {
    CFrameWnd notCreated;
    EXPECT_THROW(CClientDC dc(&notCreated), CResourceException);
    EXPECT_THROW(CClientDC dc(nullptr), CResourceException);
}

// The raster code under the drawing context's names.
struct RasterUnderDCNames {
    // Held by reference, so the raster context must outlive this adaptor.
    RasterContext &raster;
    void SetWindowOrg(int32_t x, int32_t y) { raster.SetWindowOrigin(x, y); }
    // Ignores the handle and selects the white pen, which matches the drawing context only because
    // DrawScript selects nothing else.
    void SelectObject(HGDIOBJ) { raster.SelectWhitePen(); }
    void MoveTo(int32_t x, int32_t y) { raster.MoveTo(x, y); }
    void LineTo(int32_t x, int32_t y) { raster.LineTo(x, y); }
    void SetPixel(int32_t x, int32_t y, COLORREF colour) { raster.SetPixel(x, y, colour); }
};

// The same operations through a drawing context and straight through the raster code.
template <typename Context>
void DrawScript(Context &&dc) {
    // With this origin a point (x, y) lands on client pixel (x + 32, y + 24), so the area covers x
    // from -32 to 31 and y from -24 to 23.
    dc.SetWindowOrg(-32, -24);
    dc.MoveTo(-40, -30);
    dc.LineTo(40, 30);  // black: the first pen of a context
    dc.SelectObject(GetStockObject(WHITE_PEN));
    // Client pixel (0, 47), the lower left corner; the line then ends at (63, 0), the upper right
    // one.
    dc.MoveTo(-32, 23);
    dc.LineTo(31, -24);          // corner to corner, both ends inside
    dc.LineTo(-100000, 100000);  // far out of the area: clipped
    dc.SetPixel(0, 0, COLOUR_RED);
    dc.SetPixel(-32, -24, COLOUR_RED);  // client pixel (0, 0)
    dc.SetPixel(31, 23, COLOUR_WHITE);  // client pixel (63, 47)
    dc.SetPixel(32, 24, COLOUR_RED);    // just outside
    // Taking the origin of -24 from INT32_MAX gives a value beyond int32_t, so this point tries
    // the clipping at the edge of the number range.
    dc.SetPixel(INT32_MIN, INT32_MAX, COLOUR_RED);
}

// The inner scope closes the context before anything is compared, so the screen check covers what
// the closing puts there.
TEST_F(ClientDC, DrawsWhatTheRasterCodeDrawsAndShowsItWhenItEnds) {
    {
        CClientDC dc(&frame_);
        DrawScript(dc);
    }
    RasterImage expected(64, 48);
    RasterContext raster(expected.buffer());
    DrawScript(RasterUnderDCNames{raster});

    EXPECT_EQ(PixelsOf(ClientOf(frame_)->image()), PixelsOf(expected));
    EXPECT_EQ(PixelsOf(ScreenOfClient(frame_)), PixelsOf(expected));
}

TEST_F(ClientDC, OnlyTheWhitePenChangesTheLineColour) {
    CClientDC dc(&frame_);
    // A brush is no pen: the call returns null and the next line stays black. The background is
    // black too, so the check fails only if the brush had turned the pen white.
    EXPECT_EQ(dc.SelectObject(GetStockObject(BLACK_BRUSH)), nullptr);
    dc.MoveTo(0, 1);
    dc.LineTo(10, 1);
    EXPECT_EQ(ClientOf(frame_)->image().pixel(5, 1), kPixelBlack);
    EXPECT_EQ(dc.SelectObject(GetStockObject(WHITE_PEN)), nullptr) << "the first pen";
    // The second selection returns the pen it replaces, which is now the white one.
    EXPECT_EQ(dc.SelectObject(GetStockObject(WHITE_PEN)), GetStockObject(WHITE_PEN));
    dc.MoveTo(0, 2);
    dc.LineTo(10, 2);
    EXPECT_EQ(ClientOf(frame_)->image().pixel(5, 2), PixelFromColour(COLOUR_WHITE));
}

TEST_F(ClientDC, WhatWasDrawnIsOnTheScreenWhenTheCaptionChanges) {
    Pixel shownAtCaption = 0;
    struct TitleWatcher : QObject {
        std::function<void()> onTitle;
        bool eventFilter(QObject *, QEvent *event) override {
            if (event->type() == QEvent::WindowTitleChange)
                onTitle();
            // Returning false lets the title event go on to the widget.
            return false;
        }
    } watcher;
    watcher.onTitle = [&] { shownAtCaption = ScreenOfClient(frame_).pixel(10, 10); };
    QtWidget(frame_)->installEventFilter(&watcher);

    CClientDC dc(&frame_);
    dc.SetPixel(10, 10, COLOUR_RED);
    // The context is still open here, so the red pixel can't have reached the screen through its
    // closing.
    frame_.SetWindowText("Next");
    EXPECT_EQ(shownAtCaption, PixelFromColour(COLOUR_RED));
    QtWidget(frame_)->removeEventFilter(&watcher);
}

// A clock that moves only when the test moves it.
struct TestClock {
    // Shared by the tests that use it and not reset between them, so they only add to it and never
    // rely on its absolute value.
    static inline CClientDC::Clock::time_point now{};
    static CClientDC::Clock::time_point Read() { return now; }
};

TEST_F(ClientDC, ALongDrawReachesTheScreenEachTimeTheShowIntervalHasPassed) {
    using std::chrono::nanoseconds;
    constexpr unsigned kCheck = CClientDC::kOperationsPerClockCheck;
    int paints = 0;
    const PaintWatcher watcher(ClientOf(frame_), [&] { ++paints; });
    CClientDC dc(&frame_, &TestClock::Read);
    uint32_t drawn = 0;
    // Draws the next count pixels, row by row: number 130 goes to (2, 2), and after 64 * 48 = 3072
    // pixels the position starts again at (0, 0). The colour follows the running number, so later
    // pixels differ from those they cover.
    const auto draw = [&](unsigned count) {
        for (const uint32_t end = drawn + count; drawn < end; ++drawn) {
            dc.SetPixel(int32_t(drawn % 64), int32_t(drawn / 64 % 48), COLORREF(drawn * 977));
        }
    };

    for (int shown = 1; shown <= 2; ++shown) {
        SCOPED_TRACE(shown);
        draw(10 * kCheck);
        // One nanosecond short of the interval, counted from the context's opening in the first
        // round and from the previous show in the second.
        TestClock::now += CClientDC::kShowInterval - nanoseconds(1);
        // The extra 5 keeps the count of operations off a multiple of kCheck in the first round,
        // so the next clock check falls inside the loop below.
        draw(10 * kCheck + 5);
        EXPECT_EQ(paints, shown - 1) << "shown before the interval had passed";
        TestClock::now += nanoseconds(1);
        // Draws one pixel at a time and stops at the first paint, so the screen is compared with
        // the picture before anything more is drawn.
        for (unsigned i = 0; i < kCheck && paints < shown; ++i) {
            draw(1);
        }
        ASSERT_EQ(paints, shown) << "not shown within one clock check after the interval";
        EXPECT_EQ(PixelsOf(ScreenOfClient(frame_)), PixelsOf(ClientOf(frame_)->image()))
            << "the screen lacks some of what was drawn before it was shown";
    }
}

TEST_F(ClientDC, PixelsFromOtherThreadsReachTheScreenWhenShownAndAllWhenTheyEnd) {
    int paints = 0;
    const PaintWatcher watcher(ClientOf(frame_), [&] { ++paints; });
    RasterImage expected(64, 48);
    RasterContext raster(expected.buffer());
    CClientDC dc(&frame_, &TestClock::Read);
    dc.SetWindowOrg(-32, -24);
    raster.SetWindowOrigin(-32, -24);
    dc.BeginPixelsFromAnyThread();
    // A row of a colour a thread, partly outside the area, and one pixel from this thread.
    const auto row = [](int32_t y, COLORREF colour, std::vector<int32_t> &xs,
                        std::vector<int32_t> &ys, std::vector<COLORREF> &colours) {
        // Of these 80 pixels, x from -32 to 31 falls inside; 8 on either side are cut off.
        for (int32_t x = -40; x < 40; ++x) {
            xs.push_back(x);
            ys.push_back(y);
            colours.push_back(colour);
        }
        // The run only points into the vectors, so they must stay alive and unchanged until both
        // threads and the raster code have used it.
        return PixelRun{xs.data(), ys.data(), colours.data(), xs.size()};
    };
    const auto drawOnOtherThreads = [&](int32_t y) {
        std::vector<int32_t> xs[2], ys[2];
        std::vector<COLORREF> colours[2];
        // The two threads write different rows, so the result does not depend on which of them
        // runs first.
        const PixelRun runs[2] = {row(y, COLOUR_RED, xs[0], ys[0], colours[0]),
                                  row(y + 1, COLOUR_WHITE, xs[1], ys[1], colours[1])};
        std::thread first([&] { dc.SetPixels(runs[0]); });
        std::thread second([&] { dc.SetPixels(runs[1]); });
        first.join();
        second.join();
        raster.SetPixels(runs[0]);
        raster.SetPixels(runs[1]);
    };
    drawOnOtherThreads(-20);
    // Lands on client pixel (37, 29), away from the rows the threads fill at 4, 5, 34 and 35.
    dc.SetPixel(5, 5, COLOUR_RED);
    raster.SetPixel(5, 5, COLOUR_RED);

    TestClock::now += CClientDC::kShowInterval - std::chrono::nanoseconds(1);
    dc.ShowIfDue();
    EXPECT_EQ(paints, 0) << "shown before the interval had passed";
    TestClock::now += std::chrono::nanoseconds(1);
    dc.ShowIfDue();
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(PixelsOf(ScreenOfClient(frame_)), PixelsOf(expected));

    drawOnOtherThreads(10);
    // The clock has not moved since the last show, so it is the end of the phase that must bring
    // the second pair of rows to the screen, with the context still open.
    dc.EndPixelsFromAnyThread();
    EXPECT_EQ(PixelsOf(ClientOf(frame_)->image()), PixelsOf(expected));
    EXPECT_EQ(PixelsOf(ScreenOfClient(frame_)), PixelsOf(expected));
}

}  // namespace
