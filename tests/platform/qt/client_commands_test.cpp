// What a frame window offers besides its menu bar: keys and a context menu from tables that
// send its commands, its client area's picture as pixels, and the clipboard.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <array>
#include <string>
#include <vector>

#include "platform/client_commands.h"
#include "platform/client_dc.h"
#include "platform/client_picture.h"
#include "platform/clipboard.h"
#include "platform/frame_wnd.h"
#include "platform/gdi.h"
#include "platform/qt/widget_handle.h"
#include "platform/window_class.h"
#include "tests/platform/qt/qt_test_support.h"

namespace {

// Checks on Qt that tables of keys and menu items become actions which post a window's commands,
// and that the client area's picture can be read and copied. Each handler of the window records
// the number of its own command, so a test can compare the calls with a table's id. The commands
// arrive through the event queue, so events must be processed before the calls are looked at. The
// picture tests start from a client area of known size with two coloured pixels, and read it back
// directly or through the clipboard.
class CommandWindow : public CFrameWnd {
public:
    std::vector<int> calls;
    void Save() { calls.push_back(1); }
    void Copy() { calls.push_back(2); }
    void Other() { calls.push_back(3); }
    const CommandMap *GetMessageMap() const override { return &map; }

    static const std::array<CommandMapEntry, 3> entries;
    static const CommandMap map;
};
const std::array<CommandMapEntry, 3> CommandWindow::entries{{
    ::OnCommand(1, &CommandWindow::Save),
    ::OnCommand(2, &CommandWindow::Copy),
    ::OnCommand(3, &CommandWindow::Other),
}};
const CommandMap CommandWindow::map{&CFrameWnd::messageMap, entries};

constexpr std::array<AcceleratorTemplate, 3> kKeys{{
    {"Ctrl+S", 1}, {"Ctrl+C", 2}, {"Ctrl+K", 3},  // a key whose command the menu does not hold
}};
constexpr std::array<MenuItemTemplate, 2> kMenu{{
    {0, 1, "Save..."},
    {MF_END, 2, "Copy"},
}};

// Creates the window with a black client area and shows it.
bool CreateShown(CFrameWnd &window) {
    // Black, so that an erased pixel equals kPixelBlack in the picture tests.
    const char *name =
        AfxRegisterWndClass(0, nullptr, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    if (!window.Create(name, "Client")) {
        return false;
    }
    ShowAndExpose(window);
    return true;
}

class ClientCommands : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CreateShown(window_));
        ASSERT_TRUE(SetClientCommands(window_, kKeys, kMenu));
    }

    std::vector<QAction *> ActionsWithKey(const char *keys) const {
        std::vector<QAction *> found;
        QWidget *frame = QtWidget(window_);
        // Both widgets are searched because the context menu shows every action of the client
        // area: a key without a menu item, such as Ctrl+K, has to sit elsewhere. An action
        // attached to both would be found twice and fail the tests that expect one.
        for (QWidget *widget : {frame, static_cast<QWidget *>(ClientOf(window_))}) {
            for (QAction *action : widget->actions()) {
                if (action->shortcut() == QKeySequence(QString::fromLatin1(keys))) {
                    found.push_back(action);
                }
            }
        }
        return found;
    }

    CommandWindow window_;
};

TEST_F(ClientCommands, TheContextMenuHoldsTheItemsInOrderWithTheirKeys) {
    QtClientArea *client = ClientOf(window_);
    // Under this policy Qt builds the context menu from the widget's own actions, so their order
    // and texts are those of the menu.
    EXPECT_EQ(client->contextMenuPolicy(), Qt::ActionsContextMenu);
    const QList<QAction *> items = client->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), "Save...");
    EXPECT_EQ(items[0]->shortcut(), QKeySequence("Ctrl+S"));
    EXPECT_EQ(items[1]->text(), "Copy");
    EXPECT_EQ(items[1]->shortcut(), QKeySequence("Ctrl+C"));
}

TEST_F(ClientCommands, EachKeyBelongsToOneActionThatPostsItsCommand) {
    // Qt fires neither of two actions that share a key.
    for (const AcceleratorTemplate &key : kKeys) {
        const std::vector<QAction *> actions = ActionsWithKey(key.keys);
        ASSERT_EQ(actions.size(), 1u) << key.keys;
        // Fires the action as its key would, but the handler must not run before the queue is
        // processed.
        actions[0]->trigger();
        EXPECT_TRUE(window_.calls.empty()) << "posted, not run at once";
        QCoreApplication::processEvents();
        EXPECT_EQ(window_.calls, std::vector<int>{int(key.id)}) << key.keys;
        // Emptied so that the next key is judged by its own call alone.
        window_.calls.clear();
    }
}

TEST_F(ClientCommands, ASecondCallReplacesTheFirst) {
    constexpr std::array<MenuItemTemplate, 1> otherMenu{{{MF_END, 3, "Other"}}};
    // The new menu holds only command 3, so Ctrl+S and Ctrl+C lose their items and Ctrl+K gains
    // one. An action left over from the first call would make the count for its key 2.
    ASSERT_TRUE(SetClientCommands(window_, kKeys, otherMenu));
    ASSERT_EQ(ClientOf(window_)->actions().size(), 1);
    for (const AcceleratorTemplate &key : kKeys) {
        EXPECT_EQ(ActionsWithKey(key.keys).size(), 1u) << key.keys;
    }
    // Empty tables take the keys away and turn the context menu off.
    ASSERT_TRUE(SetClientCommands(window_, {}, {}));
    EXPECT_TRUE(ActionsWithKey("Ctrl+S").empty());
    EXPECT_NE(ClientOf(window_)->contextMenuPolicy(), Qt::ActionsContextMenu);
}

TEST(ClientCommandsWithoutWindow, ChangeNothingAndFail) {
    // It has no system window, so there is nowhere to put the commands, and its picture is empty.
    CFrameWnd notCreated;
    EXPECT_FALSE(SetClientCommands(notCreated, kKeys, kMenu));
    EXPECT_EQ(GetClientPicture(notCreated).width(), 0);
}

class ClientPicture : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CreateShown(window_));
        // Resized before anything is drawn, so that (39, 29) is the last pixel of the bottom row
        // and a picture cut short would miss it.
        ASSERT_TRUE(ResizeClient(window_, QSize(40, 30)));
        CClientDC dc(&window_);
        dc.SetPixel(3, 4, COLOUR_RED);
        dc.SetPixel(39, 29, COLOUR_WHITE);
    }

    CFrameWnd window_;
};

TEST_F(ClientPicture, IsThePictureTheClientAreaOwns) {
    const RasterImage picture = GetClientPicture(window_);
    ASSERT_EQ(picture.width(), 40);
    ASSERT_EQ(picture.height(), 30);
    EXPECT_EQ(PixelsOf(picture), PixelsOf(ClientOf(window_)->image()));
    EXPECT_EQ(picture.pixel(3, 4), PixelFromColour(COLOUR_RED));
    EXPECT_EQ(picture.pixel(39, 29), PixelFromColour(COLOUR_WHITE));
}

TEST_F(ClientPicture, AnEraseStillDueIsPartOfIt) {
    // Covers x and y from 0 to 9, so it takes in the red pixel at (3, 4) and leaves the white one.
    // UpdateWindow is deliberately not called: reading the picture has to carry out the erase that
    // is due.
    RECT corner{0, 0, 10, 10};
    window_.InvalidateRect(&corner, TRUE);
    const RasterImage picture = GetClientPicture(window_);
    EXPECT_EQ(picture.pixel(3, 4), kPixelBlack);
    EXPECT_EQ(picture.pixel(39, 29), PixelFromColour(COLOUR_WHITE));
}

TEST_F(ClientPicture, GoesToTheClipboardPixelForPixel) {
    const RasterImage picture = GetClientPicture(window_);
    CopyPictureToClipboard(picture);
    // The clipboard may hand back another pixel format, so the image is converted to one format
    // before the pixels are compared.
    const QImage pasted =
        QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(PixelsOf(pasted), PixelsOf(picture));

    // The two bytes at the end are one character in UTF-8, and toStdString gives UTF-8 again, so
    // the text must come back byte for byte.
    CopyTextToClipboard("egg-render --size 40x30 \xc3\xa9");
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              "egg-render --size 40x30 \xc3\xa9");
    EXPECT_TRUE(QGuiApplication::clipboard()->image().isNull()) << "the text replaced it";
}

}  // namespace
