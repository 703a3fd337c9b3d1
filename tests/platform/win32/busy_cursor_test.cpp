// The pointer over a window that draws: the system's wait cursor from the first drawing
// context's opening to the last one's closing, kept there against the cursor each move of the
// pointer would set, and the class's cursor once the draw has ended.
#include <gtest/gtest.h>
#include "platform/win32/windows_headers.h"

#include "platform/client_dc.h"
#include "platform/frame_wnd.h"
#include "platform/gdi.h"
#include "platform/window_class.h"

namespace {

// What a move of the pointer over the client area asks of the window.
void MovePointerOver(HWND window) {
    SendMessageW(window, WM_SETCURSOR, WPARAM(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
}

TEST(BusyCursor, ThePointerWaitsOverTheWindowWhileItDraws) {
    const char *name = AfxRegisterWndClass(0, LoadCursorA(nullptr, IDC_ARROW),
                                           static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    CFrameWnd frame;
    ASSERT_TRUE(frame.Create(name, "Busy", WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault));
    frame.ShowWindow(SW_SHOW);
    frame.UpdateWindow();
    const HWND window = frame.GetSafeHwnd();
    RECT client{};
    GetClientRect(window, &client);
    POINT centre{client.right / 2, client.bottom / 2};
    ClientToScreen(window, &centre);
    SetCursorPos(centre.x, centre.y);

    const HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
    const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    MovePointerOver(window);
    EXPECT_EQ(GetCursor(), arrow) << "the class's cursor before the draw";
    {
        CClientDC dc(&frame);
        EXPECT_EQ(GetCursor(), wait);
        MovePointerOver(window);
        EXPECT_EQ(GetCursor(), wait) << "a move of the pointer took the wait cursor away";
    }
    MovePointerOver(window);
    EXPECT_EQ(GetCursor(), arrow) << "the wait cursor stayed after the draw";
}

}  // namespace
