// Frame windows on Qt's offscreen platform: creation, command routing through the maps,
// show commands, the life of a window object, and what a resize or a restore does to the
// client area.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <array>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/client_dc.h"
#include "platform/client_picture.h"
#include "platform/frame_wnd.h"
#include "platform/gdi.h"
#include "platform/qt/menu_bar.h"
#include "platform/qt/widget_handle.h"
#include "tests/platform/qt/qt_test_support.h"
#include "tests/support/case_name.h"

namespace {

// Registers a class with the arrow cursor and a black background and returns the name that Create
// takes. The default style blanks the client area on a change of either width or height; tests
// that expect drawn pixels to survive pass 0.
const char *BlackClass(UINT style = CS_HREDRAW | CS_VREDRAW) {
    return AfxRegisterWndClass(style, LoadCursorA(nullptr, IDC_ARROW),
                               static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

// A frame window that tells when its object goes.
class TrackedWindow : public CFrameWnd {
public:
    // The flag is written from the destructor, so it must outlive the window.
    explicit TrackedWindow(bool *deleted) : deleted_(deleted) {}
    ~TrackedWindow() override { *deleted_ = true; }

private:
    bool *deleted_;
};

// One attempt at Create. A null menu asks for no menu at all, which succeeds, while a name the
// resources lack makes the whole creation fail. For a failed case menuItems is not looked at.
struct CreateCase {
    const char *name;
    bool registeredClass;
    const char *menu;
    bool created;
    int menuItems;
};

void PrintTo(const CreateCase &c, std::ostream *out) {
    *out << c.name;
}

class FrameCreate : public testing::TestWithParam<CreateCase> {};

TEST_P(FrameCreate, NeedsARegisteredClassAndAMenuFromTheResources) {
    const CreateCase &c = GetParam();
    CFrameWnd frame;
    const BOOL result =
        frame.Create(c.registeredClass ? BlackClass() : "Afx:not:registered:0:0", "Title",
                     WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault, nullptr, c.menu);
    EXPECT_EQ(result != FALSE, c.created);
    // After a failed Create there is no widget, and the checks below would go through a null
    // pointer.
    if (!c.created) {
        EXPECT_EQ(QtWidget(frame), nullptr);
        return;
    }
    ASSERT_NE(QtWidget(frame), nullptr);
    EXPECT_FALSE(QtWidget(frame)->isVisible()) << "created without WS_VISIBLE";
    EXPECT_EQ(frame.GetWindowText(), "Title");
    const auto *main = static_cast<QMainWindow *>(QtWidget(frame));
    // QMainWindow::menuBar() makes an empty bar when there is none, so menuWidget() is asked
    // first; otherwise the test itself would give the frame a bar.
    const int items = main->menuWidget() != nullptr ? int(main->menuBar()->actions().size()) : 0;
    EXPECT_EQ(items, c.menuItems);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameCreate,
    testing::Values(CreateCase{"MenuNamedInOtherCase", true, "mainmenu", true, 3},
                    CreateCase{"NoMenu", true, nullptr, true, 0},
                    CreateCase{"MenuNotInResources", true, "NoSuchMenu", false, 0},
                    CreateCase{"ClassNotRegistered", false, "MainMenu", false, 0}),
    [](const testing::TestParamInfo<CreateCase> &info) { return info.param.name; });

// The failed second call must leave the first widget and its title as they were.
TEST(FrameCreate, ASecondCreateOnTheSameObjectFails) {
    CFrameWnd frame;
    ASSERT_TRUE(frame.Create(BlackClass(), "First"));
    QWidget *first = QtWidget(frame);
    EXPECT_FALSE(frame.Create(BlackClass(), "Second"));
    EXPECT_EQ(QtWidget(frame), first);
    EXPECT_EQ(frame.GetWindowText(), "First");
}

TEST(FramePlacement, DefaultRectangleGivesRoomyClientAreaAndExplicitOneIsKept) {
    CFrameWnd byDefault;
    ASSERT_TRUE(byDefault.Create(BlackClass(), "", WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault,
                                 nullptr, "MainMenu"));
    ShowAndExpose(byDefault);
    RECT client;
    byDefault.GetClientRect(&client);
    EXPECT_EQ(client.left, 0);
    EXPECT_EQ(client.top, 0);
    // The frame has a menu, yet the client area alone measures 520 by 460: the bar's height comes
    // on top.
    EXPECT_EQ(client.right, 520);
    EXPECT_EQ(client.bottom, 460);

    CFrameWnd placed;
    ASSERT_TRUE(
        placed.Create(BlackClass(), "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{10, 20, 310, 220}));
    EXPECT_TRUE(QtWidget(placed)->isVisible());
    EXPECT_EQ(QtWidget(placed)->frameGeometry().topLeft(), QPoint(10, 20));
    // The right and bottom edges are exclusive: 310 - 10 = 300 wide and 220 - 20 = 200 high.
    EXPECT_EQ(QtWidget(placed)->size(), QSize(300, 200));
}

// A base window class and one derived from it, each with its own command map.
class BaseCommands : public CFrameWnd {
public:
    std::vector<std::string> calls;
    void Open() { calls.push_back("base open"); }
    void Save() { calls.push_back("base save"); }
    // Virtual, so routing starts at the map of the object's real class even when the call comes
    // through a base.
    const CommandMap *GetMessageMap() const override { return &map; }

    static const std::array<CommandMapEntry, 2> entries;
    static const CommandMap map;
};
const std::array<CommandMapEntry, 2> BaseCommands::entries{{
    ::OnCommand(10, &BaseCommands::Open),
    ::OnCommand(20, &BaseCommands::Save),
}};
// The first member links to the parent's map, where the search goes on when no entry here fits.
const CommandMap BaseCommands::map{&CFrameWnd::messageMap, entries};

class DerivedCommands : public BaseCommands {
public:
    // Hides the base's Save rather than overriding it, as neither is virtual. Command 20 reaches
    // this one because the derived map is searched first.
    void Save() { calls.push_back("derived save"); }
    void Print() { calls.push_back("derived print"); }
    const CommandMap *GetMessageMap() const override { return &map; }

    static const std::array<CommandMapEntry, 2> entries;
    static const CommandMap map;
};
const std::array<CommandMapEntry, 2> DerivedCommands::entries{{
    ::OnCommand(20, &DerivedCommands::Save),
    ::OnCommand(30, &DerivedCommands::Print),
}};
const CommandMap DerivedCommands::map{&BaseCommands::map, entries};

// The low word of wParam is the command id and the high word a notification code. A zero lParam
// means a menu, for which the code is taken as 0 whatever it says; otherwise the code counts. So
// id 10 with code 1 runs Open from a menu but nothing from a control.
struct RouteCase {
    WPARAM wParam;
    LPARAM lParam;
    const char *handledBy;  // empty: default processing, which does nothing
};

void PrintTo(const RouteCase &c, std::ostream *out) {
    *out << "id " << LOWORD(c.wParam) << " code " << HIWORD(c.wParam) << " lParam " << c.lParam;
}

class CommandRouting : public testing::TestWithParam<RouteCase> {};

// The window is never created: SendMessage runs the handler before it returns and needs no system
// window for that.
TEST_P(CommandRouting, OwnMapFirstThenBaseMapsThenNothing) {
    const RouteCase &c = GetParam();
    DerivedCommands window;
    const LRESULT handled = window.SendMessage(WM_COMMAND, c.wParam, c.lParam);
    const std::string expected = c.handledBy;
    // The result is nonzero exactly when a handler ran.
    EXPECT_EQ(handled != 0, !expected.empty());
    EXPECT_EQ(window.calls,
              expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{expected});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandRouting,
    testing::Values(RouteCase{10, 0, "base open"},     // only the base map has it
                    RouteCase{20, 0, "derived save"},  // the derived map comes first
                    RouteCase{30, 0, "derived print"}, RouteCase{40, 0, ""},  // in no map
                    RouteCase{0, 0, ""},                           // id 0 is never handled
                    RouteCase{MAKEWPARAM(10, 0), 1, "base open"},  // a click: code 0
                    RouteCase{MAKEWPARAM(10, 1), 0, "base open"},  // a menu: the code is 0
                    RouteCase{MAKEWPARAM(10, 1), 1, ""}),
    [](const testing::TestParamInfo<RouteCase> &info) {
        const RouteCase &c = info.param;
        // The last part is needed to keep the names unique: id 10 with code 1 appears twice, as
        // Id10Code1FromAMenu and Id10Code1FromAControl.
        return "Id" + std::to_string(LOWORD(c.wParam)) + "Code" + std::to_string(HIWORD(c.wParam)) +
               (c.lParam != 0 ? "FromAControl" : "FromAMenu");
    });  // a control's notification 1

TEST(MenuCommands, ChoosingAnItemPostsItsCommandToTheWindow) {
    DerivedCommands window;
    ASSERT_TRUE(window.Create(BlackClass(), "", WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault,
                              nullptr, "MainMenu"));
    // The menu carries ids this window does not know: they do nothing, and the window carries
    // on.
    auto *main = static_cast<QMainWindow *>(QtWidget(window));
    // Triggers the items as a user's choice would. None of their ids is in this window's maps.
    for (QAction *action : main->menuBar()->actions()) {
        action->trigger();
    }
    // This id is in the base map and is posted after the items' commands, so its call gives the
    // wait below something to end on.
    window.PostMessage(WM_COMMAND, 10, 0);
    EXPECT_TRUE(window.calls.empty()) << "a posted command must wait for the event loop";
    ProcessEventsUntil([&] { return !window.calls.empty(); });
    EXPECT_EQ(window.calls, std::vector<std::string>{"base open"});
    EXPECT_NE(QtWidget(window), nullptr);
}

// A window whose map takes the three commands of the test menu.
class MenuCommandsWindow : public CFrameWnd {
public:
    std::vector<int> chosen;
    void One() { chosen.push_back(200); }
    void Two() { chosen.push_back(300); }
    void Three() { chosen.push_back(400); }
    const CommandMap *GetMessageMap() const override { return &map; }

    static const std::array<CommandMapEntry, 3> entries;
    static const CommandMap map;
};
const std::array<CommandMapEntry, 3> MenuCommandsWindow::entries{{
    ::OnCommand(200, &MenuCommandsWindow::One),
    ::OnCommand(300, &MenuCommandsWindow::Two),
    ::OnCommand(400, &MenuCommandsWindow::Three),
}};
const CommandMap MenuCommandsWindow::map{&CFrameWnd::messageMap, entries};

// At any width the bar shows every item, wrapping onto more rows, and a click on an item's
// visible part chooses it; an item wider than the bar shows clipped.
TEST(MenuCommands, EveryItemStaysReachableAtEveryWidth) {
    MenuCommandsWindow window;
    ASSERT_TRUE(window.Create(BlackClass(), "", WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault,
                              nullptr, "MainMenu"));
    ShowAndExpose(window);
    auto *main = static_cast<QMainWindow *>(QtWidget(window));
    // ItemRects belongs to the wrapping bar, not to QMenuBar, so the frame must have been given
    // that class.
    auto *bar = dynamic_cast<WrappingMenuBar *>(main->menuBar());
    ASSERT_NE(bar, nullptr);
    const int oneRow = bar->sizeHint().width();
    // Room to spare, an exact fit, one pixel too few, about half, and a width narrower than an
    // item.
    for (const int width : {oneRow + 50, oneRow, oneRow - 1, oneRow / 2, 20}) {
        SCOPED_TRACE(width);
        main->resize(width, 300);
        ASSERT_TRUE(ProcessEventsUntil([&] { return bar->width() == width; }));
        // Qt's own menu bar moves items that don't fit behind a button of this name. It may be
        // absent, hidden or without size, but must not be usable.
        const auto *fold = bar->findChild<QToolButton *>("qt_menubar_ext_button");
        EXPECT_TRUE(fold == nullptr || !fold->isVisible() || fold->size().isEmpty())
            << "items are folded behind a button";
        const std::vector<QRect> items = bar->ItemRects();
        ASSERT_EQ(items.size(), 3u);
        std::vector<int> expected;
        for (size_t i = 0; i < items.size(); ++i) {
            // At width 20 an item reaches past the bar's edge, so the click goes to the middle of
            // what can be seen and not of the whole item.
            const QRect visible = items[i] & bar->rect();
            ASSERT_FALSE(visible.isEmpty()) << "item " << i << " is out of sight";
            for (size_t j = 0; j < i; ++j) {
                EXPECT_FALSE(items[i].intersects(items[j])) << i << " overlaps " << j;
            }
            QTest::mouseClick(bar, Qt::LeftButton, {}, visible.center());
            // The items carry 200, 300 and 400 from first to last, so item 2 gives 200 + 100 * 2 =
            // 400.
            expected.push_back(200 + 100 * int(i));
        }
        if (width > oneRow) {
            EXPECT_EQ(items[2].top(), items[0].top()) << "wraps though one row has room";
        }
        if (width == 20) {
            EXPECT_GT(items[2].top(), items[1].top()) << "no row for each item";
        }
        // A click only posts its command, so the handlers run while this wait processes events.
        ProcessEventsUntil([&] { return window.chosen.size() == expected.size(); });
        EXPECT_EQ(window.chosen, expected);
        // Each width starts with an empty list; without this the next round would compare against
        // old choices too.
        window.chosen.clear();
    }
}

struct LifeCase {
    const char *name;
    bool mainWindow;
    int exitCode;  // of the event loop, which a timer ends with 7 unless the window does
};

class WindowLife : public testing::TestWithParam<LifeCase> {};

TEST_P(WindowLife, CloseDestroysDeletesAndQuitsOnlyForTheMainWindow) {
    const LifeCase &c = GetParam();
    // Delivers events still pending from earlier tests before this test has a window or an
    // application object of its own.
    QCoreApplication::processEvents();
    CWinApp app;
    bool deleted = false;
    // Made with new because closing it deletes it; an object on the stack would be destroyed
    // twice.
    auto *window = new TrackedWindow(&deleted);
    ASSERT_TRUE(window->Create(BlackClass(), "Life"));
    ShowAndExpose(*window);
    // A QPointer becomes null when its widget is destroyed, so it can be asked after the window
    // object has gone.
    const QPointer<QWidget> widget = QtWidget(*window);
    if (c.mainWindow) {
        app.m_pMainWnd = window;
    }

    // The object is deleted by the time this returns, so window must not be used below.
    window->SendMessage(WM_CLOSE);
    EXPECT_TRUE(deleted) << "PostNcDestroy deletes the object";
    // For the main window the pointer has been cleared by the closing; for the other one it was
    // null from the start.
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    QTimer otherwise;
    // Ends the loop with 7 if nothing else does. The window was closed before the loop began, so
    // the main window's request to quit must still take effect inside Run, giving 0 before the 300
    // milliseconds are up.
    otherwise.callOnTimeout([] { QCoreApplication::exit(7); });
    otherwise.start(300);
    EXPECT_EQ(app.Run(), c.exitCode);
    // Looked at only after the loop has run, so the test leaves open whether the widget goes at
    // once or a little later.
    EXPECT_TRUE(widget.isNull()) << "the system window is gone";
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowLife,
                         testing::Values(LifeCase{"MainWindow", true, 0},
                                         LifeCase{"OtherWindow", false, 7}),
                         [](const testing::TestParamInfo<LifeCase> &info) {
                             return info.param.name;
                         });

// Here the object is deleted without a close, and its widget must be gone at once, with no events
// processed in between.
TEST(WindowLife, DeletingTheObjectTakesItsWindowAlong) {
    auto *frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(BlackClass(), "Gone"));
    const QPointer<QWidget> widget = QtWidget(*frame);
    delete frame;
    EXPECT_TRUE(widget.isNull());
    EXPECT_EQ(CWnd::FromHandlePermanent(HandleOf(widget.data())), nullptr);
}

struct ShowCase {
    int command;
    bool visible;
    Qt::WindowStates state;
};

void PrintTo(const ShowCase &c, std::ostream *out) {
    *out << "show command " << c.command;
}

class ShowCommands : public testing::TestWithParam<ShowCase> {};

// ShowWindow returns whether the window was visible before the call. The first call must therefore
// report false, and the second tells what the first one did: false after SW_HIDE, true after the
// others.
TEST_P(ShowCommands, PutTheWindowInTheStateAsked) {
    const ShowCase &c = GetParam();
    CFrameWnd frame;
    ASSERT_TRUE(frame.Create(BlackClass(), ""));
    EXPECT_FALSE(frame.ShowWindow(c.command)) << "it was hidden before";
    // Qt counts a minimised window as visible, so the minimising commands expect true here and are
    // told apart by the state.
    EXPECT_EQ(QtWidget(frame)->isVisible(), c.visible);
    EXPECT_EQ(QtWidget(frame)->windowState(), c.state);
    EXPECT_EQ(frame.ShowWindow(SW_SHOW) != FALSE, c.visible);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShowCommands,
                         testing::Values(ShowCase{SW_HIDE, false, Qt::WindowNoState},
                                         ShowCase{SW_SHOWDEFAULT, true, Qt::WindowNoState},
                                         ShowCase{SW_SHOWNORMAL, true, Qt::WindowNoState},
                                         ShowCase{SW_SHOWMINIMIZED, true, Qt::WindowMinimized},
                                         ShowCase{SW_MINIMIZE, true, Qt::WindowMinimized},
                                         ShowCase{SW_SHOWMAXIMIZED, true, Qt::WindowMaximized}),
                         [](const testing::TestParamInfo<ShowCase> &info) {
                             return "Command" + std::to_string(info.param.command);
                         });

// Paints one white pixel at (3, 3) of the client area.
void PaintMark(CWnd &window) {
    CClientDC dc(&window);
    dc.SetPixel(3, 3, COLOUR_WHITE);
}

const Pixel kWhite = PixelFromColour(COLOUR_WHITE);

// A class style, a change of client size and whether the mark at (3, 3) survives it. The change
// may be negative.
struct ResizeCase {
    UINT style;
    QSize grow;
    bool kept;
};

void PrintTo(const ResizeCase &c, std::ostream *out) {
    *out << "style " << c.style << " grown by " << c.grow.width() << "x" << c.grow.height();
}

class ClientResize : public testing::TestWithParam<ResizeCase> {};

TEST_P(ClientResize, BlanksTheWholeClientAreaOnlyWhenTheClassAsksForIt) {
    const ResizeCase &c = GetParam();
    CFrameWnd frame;
    ASSERT_TRUE(frame.Create(BlackClass(c.style), ""));
    ShowAndExpose(frame);
    PaintMark(frame);
    const QSize size = ClientOf(frame)->size();
    const QSize resized = size + c.grow;
    bool paintedResized = false;
    // Installed before the resize, since the paint at the new size may already come while
    // ResizeClient waits. The flag stays set once such a paint was seen; paints at the old size
    // don't count.
    const PaintWatcher watcher(ClientOf(frame), [&] {
        paintedResized = paintedResized || ClientOf(frame)->size() == resized;
    });
    ASSERT_TRUE(ResizeClient(frame, resized));
    // The screen shows the client area of the new size once it has been painted at that size.
    ASSERT_TRUE(ProcessEventsUntil([&] { return paintedResized; }));

    const Pixel expected = c.kept ? kWhite : kPixelBlack;
    // Picture and screen are checked apart, as the picture could be right while the screen still
    // shows old pixels.
    EXPECT_EQ(ClientOf(frame)->image().pixel(3, 3), expected);
    EXPECT_EQ(ScreenOfClient(frame).pixel(3, 3), expected);
    if (c.grow.width() > 0 || c.grow.height() > 0) {
        // The first pixel beyond the old area: growing by 10 in width looks at (old width, 0),
        // growing in height at (0, old height). It must be black even where the old part is kept.
        const QPoint inNewPart(c.grow.width() > 0 ? size.width() : 0,
                               c.grow.height() > 0 ? size.height() : 0);
        EXPECT_EQ(ClientOf(frame)->image().pixel(inNewPart), kPixelBlack);
    }
}

// CS_HREDRAW reacts to a change of width only and CS_VREDRAW to a change of height only, so either
// style alone keeps the mark when the other dimension changes. The last case shows that shrinking
// blanks as growing does.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClientResize,
    testing::Values(ResizeCase{0, {10, 0}, true}, ResizeCase{0, {0, 10}, true},
                    ResizeCase{CS_HREDRAW, {10, 0}, false}, ResizeCase{CS_HREDRAW, {0, 10}, true},
                    ResizeCase{CS_VREDRAW, {10, 0}, true}, ResizeCase{CS_VREDRAW, {0, 10}, false},
                    ResizeCase{CS_HREDRAW | CS_VREDRAW, {10, 0}, false},
                    ResizeCase{CS_HREDRAW | CS_VREDRAW, {0, 10}, false},
                    ResizeCase{CS_HREDRAW | CS_VREDRAW, {-10, -10}, false}),
    [](const testing::TestParamInfo<ResizeCase> &info) {
        const ResizeCase &c = info.param;
        const std::string style = c.style == 0            ? "NoRedraw"
                                  : c.style == CS_HREDRAW ? "HRedraw"
                                  : c.style == CS_VREDRAW ? "VRedraw"
                                                          : "BothRedraw";
        // A case that grows in neither direction is named Smaller, so the last one becomes
        // BothRedrawSmaller.
        return style + (c.grow.width() > 0 ? "Wider" : c.grow.height() > 0 ? "Taller" : "Smaller");
    });

// A frame so small that the wrapped menu bar takes all of it has an empty client area: the
// picture and the client rectangle say so, and follow the client area when it grows again.
TEST(ClientResize, AFrameTheMenuBarFillsHasAnEmptyPicture) {
    CFrameWnd frame;
    ASSERT_TRUE(frame.Create(BlackClass(), "", WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault, nullptr,
                             "MainMenu"));
    ShowAndExpose(frame);
    // Goes into the empty state twice, once from the start and once from a normal size, and leaves
    // it for a large and for a small area.
    for (const QSize size : {QSize(20, 0), QSize(300, 200), QSize(20, 0), QSize(20, 30)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        ASSERT_TRUE(ResizeClient(frame, size));
        RECT client;
        frame.GetClientRect(&client);
        EXPECT_EQ(client.right, size.width());
        EXPECT_EQ(client.bottom, size.height());
        // A picture without pixels has neither width nor height.
        const QSize pictured = size.isEmpty() ? QSize(0, 0) : size;
        EXPECT_EQ(ClientOf(frame)->image().size(), pictured);
        const RasterImage picture = GetClientPicture(frame);
        EXPECT_EQ(QSize(picture.width(), picture.height()), pictured);
    }
}

TEST(ClientRestore, ComingBackFromMinimisedBlanksTheClientArea) {
    CFrameWnd frame;
    // Style 0 asks for no blanking on a change of size, so the blanking seen here belongs to the
    // restore.
    ASSERT_TRUE(frame.Create(BlackClass(0), ""));
    ShowAndExpose(frame);
    PaintMark(frame);
    frame.ShowWindow(SW_MINIMIZE);
    // The condition is never true, so this simply processes events for 20 milliseconds and gives a
    // wrong blanking time to happen.
    ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(20));
    EXPECT_EQ(ClientOf(frame)->image().pixel(3, 3), kWhite) << "minimising alone keeps it";
    frame.ShowWindow(SW_RESTORE);
    // The result of the wait is not checked; if the blanking never comes, the comparison below
    // fails and shows the pixel.
    ProcessEventsUntil([&] { return ClientOf(frame)->image().pixel(3, 3) == kPixelBlack; });
    EXPECT_EQ(ClientOf(frame)->image().pixel(3, 3), kPixelBlack);
}

TEST(ClientErase, InvalidateAndUpdateLeaveABlackClientAreaAtOnce) {
    CFrameWnd frame;
    ASSERT_TRUE(frame.Create(BlackClass(0), ""));
    ShowAndExpose(frame);
    PaintMark(frame);
    // Without the mark on the screen first, finding black there later would prove nothing.
    ASSERT_EQ(ScreenOfClient(frame).pixel(3, 3), kWhite);
    // A null rectangle means the whole client area, and TRUE asks for the background to be erased.
    frame.InvalidateRect(nullptr, TRUE);
    // Paints within the call: the checks that follow run without the test processing events.
    frame.UpdateWindow();
    EXPECT_EQ(ClientOf(frame)->image().pixel(3, 3), kPixelBlack);
    EXPECT_EQ(ScreenOfClient(frame).pixel(3, 3), kPixelBlack);
}

TEST(ClientErase, InvalidateWithoutEraseRepaintsThePictureAsItIs) {
    CFrameWnd frame;
    ASSERT_TRUE(frame.Create(BlackClass(0), ""));
    ShowAndExpose(frame);
    PaintMark(frame);
    // Covers x and y from 0 to 7, so the mark at (3, 3) lies in the part that is repainted.
    const RECT mark{0, 0, 8, 8};
    frame.InvalidateRect(&mark, FALSE);
    frame.UpdateWindow();
    EXPECT_EQ(ScreenOfClient(frame).pixel(3, 3), kWhite);
}

}  // namespace
