// The window layer's contract, as every backend must keep it: built once for each (Qt on its
// offscreen platform, Win32 under Wine, the page's under node with a fake page) and naming no
// type of any toolkit, so that it tests the layer as the shell and the dialogs see it.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/colour.h"
#include "platform/app.h"
#include "platform/backend.h"
#include "platform/client_commands.h"
#include "platform/client_dc.h"
#include "platform/client_picture.h"
#include "platform/clipboard.h"
#include "platform/close_request.h"
#include "platform/file_dialog.h"
#include "platform/frame_wnd.h"
#include "platform/gdi.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/resource_table.h"
#include "platform/window_class.h"

namespace {

// Drives frame windows, their painting, a dialog and the message loop through the toolkit-neutral
// calls alone. The menu and dialog tables go into force during static initialisation, so that
// windows can later name MAINMENU and the dialog its number. Tests on the ContractFrame fixture
// each get a fresh, shown window, draw on it or invalidate it, and compare the picture read back.
// The others use a window that logs its own life, or an object with no system window. The dialog
// test does its work inside OnInitDialog and keeps the results in fields, which are checked once
// DoModal has returned.
constexpr int kTextDialog = 100;
constexpr int kNameField = 101;
constexpr int kCountField = 102;

// Command 200 is the one RecordingFrame maps to OnOne; MF_END marks the last item of the table.
constexpr MenuItemTemplate kMenuItems[] = {
    {0, 200, "One"},
    {MF_END, 300, "Two"},
};
constexpr MenuTemplate kMenus[] = {{"MAINMENU", kMenuItems}};

constexpr DWORD kEdit = WS_CHILD | WS_VISIBLE | ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr DialogControl kTextControls[] = {
    {kNameField, ControlClass::kEdit, "", {8, 8, 90, 14}, kEdit},
    {kCountField, ControlClass::kEdit, "", {8, 28, 90, 14}, kEdit},
    {IDOK, ControlClass::kButton, "OK", {8, 48, 50, 14}, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
};
constexpr DialogTemplate kDialogs[] = {
    {kTextDialog,
     WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
     0,
     "Texts",
     {8, "MS Sans Serif"},
     {10, 10, 120, 70},
     kTextControls}};

// The one application of the run, which the main starts.
CWinApp contractApp;

// The comma operator drops whatever the call gives and yields true, which lets a namespace-scope
// initialiser make the call. The tables are constexpr and therefore ready before it runs.
const bool kResourcesInForce = (AfxSetResources({kMenus, kDialogs}), true);

// The brush is black because the erase tests tell erased pixels from drawn ones by it: black
// against white.
const char *BlackClass() {
    return AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, LoadCursorA(nullptr, IDC_ARROW),
                               static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

// A frame that records the messages of its life and the commands it gets, and whose object
// goes with its window.
class RecordingFrame : public CFrameWnd {
public:
    // The log is held by reference and must outlive the object, whose destructor still writes to
    // it.
    explicit RecordingFrame(std::vector<std::string> &log) : log_(log) {}
    ~RecordingFrame() override { log_.push_back("deleted"); }

    const CommandMap *GetMessageMap() const override { return &map; }
    void OnOne() { log_.push_back("One"); }

protected:
    void OnDestroy() override {
        log_.push_back("OnDestroy");
        CFrameWnd::OnDestroy();
    }
    void PostNcDestroy() override {
        // The handle is read before the base class is called, since that call deletes the object;
        // nothing here may touch a member after it.
        log_.push_back(GetSafeHwnd() == nullptr ? "PostNcDestroy, detached" : "PostNcDestroy");
        CFrameWnd::PostNcDestroy();
    }

private:
    std::vector<std::string> &log_;

    static const std::array<CommandMapEntry, 1> entries;
    static const CommandMap map;
};
// An initialiser of a static member is looked up in class scope, so the leading :: makes sure that
// the free function is meant and not a member of the same name.
const std::array<CommandMapEntry, 1> RecordingFrame::entries{{
    ::OnCommand(200, &RecordingFrame::OnOne),
}};
const CommandMap RecordingFrame::map{&CFrameWnd::messageMap, entries};

TEST(ContractWindow, DestroyWindowEndsInPostNcDestroyWhichDeletesTheObject) {
    ASSERT_TRUE(kResourcesInForce);
    std::vector<std::string> log;
    // On the heap, because DestroyWindow ends in the object deleting itself. After that call only
    // the log may be used, not the pointer.
    auto *frame = new RecordingFrame(log);
    ASSERT_TRUE(frame->Create(BlackClass(), "Life", WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault,
                              nullptr, "MAINMENU"));
    EXPECT_EQ(frame->DestroyWindow(), TRUE);
    EXPECT_EQ(log, (std::vector<std::string>{"OnDestroy", "PostNcDestroy, detached", "deleted"}));
}

TEST(ContractApp, RunEndsWithTheQuitCodeOnceWhatWasPostedBeforeIsHandled) {
    std::vector<std::string> log;
    auto *frame = new RecordingFrame(log);
    ASSERT_TRUE(frame->Create(BlackClass(), "Quit", WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault,
                              nullptr, "MAINMENU"));
    // Posted ahead of the quit, so Run has to dispatch it before it returns 7. The end of the loop
    // does not destroy the window: the log holds "One" alone, and the test destroys the frame
    // itself.
    frame->PostMessage(WM_COMMAND, 200, 0);
    PostQuitMessage(7);
    EXPECT_EQ(AfxGetApp()->Run(), 7);
    EXPECT_EQ(log, std::vector<std::string>{"One"});
    frame->DestroyWindow();
}

// Dialog units come out as the dialog manager's: a quarter of the base width across, an eighth
// of the base height down, halves rounded away from zero.
TEST(ContractDialogUnits, ComeOutInPixelsAsTheDialogManagersRoundedHalfAwayFromZero) {
    struct Case {
        DialogRect units;
        DialogRect pixels;
    };
    // With a base of 6 by 13, 10 across is 10 * 6 / 4 = 15, and 20 down is 20 * 13 / 8 = 32.5,
    // which becomes 33. The negative row shows the direction of rounding: -1 * 6 / 4 = -1.5
    // becomes -2, not -1.
    const Case cases[] = {
        {{10, 20, 50, 14}, {15, 33, 75, 23}},
        {{-1, -3, 1, 4}, {-2, -5, 2, 7}},
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.units.x) + "," + std::to_string(c.units.y));
        const DialogRect pixels = DialogRectInPixels(c.units, {6, 13});
        EXPECT_EQ(pixels.x, c.pixels.x);
        EXPECT_EQ(pixels.y, c.pixels.y);
        EXPECT_EQ(pixels.cx, c.pixels.cx);
        EXPECT_EQ(pixels.cy, c.pixels.cy);
    }
}

class ContractFrame : public testing::Test {
protected:
    // A fatal failure here keeps the test's body from running, so the bodies can use the window
    // and its client area without checking them again.
    void SetUp() override {
        ASSERT_TRUE(frame_.Create(BlackClass(), "Contract", WS_OVERLAPPEDWINDOW,
                                  CFrameWnd::rectDefault, nullptr, "MAINMENU"));
        ASSERT_NE(frame_.GetSafeHwnd(), nullptr);
        ASSERT_NE(frame_.GetClientArea(), nullptr);
        frame_.ShowWindow(SW_SHOW);
        frame_.UpdateWindow();
    }

    CFrameWnd frame_;
};

TEST_F(ContractFrame, ItsClientRectangleIsTheSizeItsClientAreaShowsAndItsPictureHas) {
    // Starts at -1 so that a field the call leaves alone cannot pass for the expected 0.
    RECT rect{-1, -1, -1, -1};
    frame_.GetClientRect(&rect);
    const SIZE shown = frame_.GetClientArea()->ShownSize();
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, shown.cx);
    EXPECT_EQ(rect.bottom, shown.cy);
    EXPECT_GT(shown.cx, 10);
    EXPECT_GT(shown.cy, 10);
    const RasterImage picture = GetClientPicture(frame_);
    EXPECT_EQ(picture.width(), shown.cx);
    EXPECT_EQ(picture.height(), shown.cy);
}

TEST_F(ContractFrame, KeepsItsCaptionAsUtf8) {
    // The last caption holds characters of two, three and four bytes in UTF-8; the four-byte one
    // takes a surrogate pair on a system that keeps text as UTF-16.
    for (const char *caption : {"Orbelin's Egg", "", "caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\xa5\x9a"}) {
        frame_.SetWindowText(caption);
        EXPECT_EQ(frame_.GetWindowText(), caption);
    }
}

TEST_F(ContractFrame, WhatADrawingContextDrawsIsThePicture) {
    {
        // The inner block ends the drawing context before the picture is read.
        CClientDC dc(&frame_);
        dc.SetPixel(5, 1, COLOUR_WHITE);
        dc.SelectObject(GetStockObject(WHITE_PEN));
        dc.MoveTo(0, 3);
        dc.LineTo(4, 3);
    }
    const RasterImage picture = GetClientPicture(frame_);
    EXPECT_EQ(picture.pixel(5, 1), PixelFromColour(COLOUR_WHITE));
    for (int32_t x = 0; x < 4; ++x) {
        EXPECT_EQ(picture.pixel(x, 3), PixelFromColour(COLOUR_WHITE)) << x;
    }
    EXPECT_EQ(picture.pixel(4, 3), kPixelBlack) << "a line leaves out its last point";
    EXPECT_EQ(picture.pixel(6, 1), kPixelBlack);
}

TEST_F(ContractFrame, AnInvalidatedPartIsErasedWithTheClassBrushOnceUpdated) {
    {
        CClientDC dc(&frame_);
        for (int32_t x = 0; x < 8; ++x) {
            dc.SetPixel(x, 2, COLOUR_WHITE);
        }
    }
    // Right and bottom are exclusive: of the white row from x 0 to 7, x 0 to 3 is erased and x 4
    // stays white.
    const RECT part{0, 0, 4, 4};
    frame_.InvalidateRect(&part, TRUE);
    frame_.UpdateWindow();
    RasterImage picture = GetClientPicture(frame_);
    EXPECT_EQ(picture.pixel(3, 2), kPixelBlack) << "inside the part";
    EXPECT_EQ(picture.pixel(4, 2), PixelFromColour(COLOUR_WHITE)) << "outside it";

    // The first erase left x 4 to 7 white, so black at x 7 can only come from this one.
    frame_.Invalidate(TRUE);
    frame_.UpdateWindow();
    picture = GetClientPicture(frame_);
    EXPECT_EQ(picture.pixel(7, 2), kPixelBlack) << "null is the whole client area";
}

TEST_F(ContractFrame, TakesCommandsOnThePictureAndAWindowWithoutAClientAreaDoesNot) {
    constexpr AcceleratorTemplate kKeys[] = {{"Ctrl+S", 200}, {"Shift+F5", 300}};
    constexpr MenuItemTemplate kContext[] = {{MF_END, 200, "One"}};
    EXPECT_EQ(SetClientCommands(frame_, kKeys, kContext), TRUE);
    // Never created, so it has no client area to take the commands.
    CWnd plain;
    EXPECT_EQ(SetClientCommands(plain, kKeys, kContext), FALSE);
}

TEST(ContractWindow, AnObjectWithoutASystemWindowDoesNothingAndSaysSo) {
    CWnd window;
    window.SetWindowText("ignored");
    EXPECT_EQ(window.GetWindowText(), "");
    // Filled with other values first, so the zeros below show that the call writes the rectangle
    // even without a window.
    RECT rect{1, 2, 3, 4};
    window.GetClientRect(&rect);
    EXPECT_EQ(rect.right, 0);
    EXPECT_EQ(rect.bottom, 0);
    window.Invalidate();
    window.UpdateWindow();
    EXPECT_EQ(window.ShowWindow(SW_SHOW), FALSE);
    EXPECT_EQ(window.DestroyWindow(), FALSE);
    EXPECT_EQ(window.PostMessage(WM_COMMAND, 200, 0), FALSE);
    EXPECT_FALSE(ReadingPastInput());
}

// A dialog that checks its text fields from OnInitDialog and ends there, before it waits for
// any input.
class TextDialog : public CModalDialog {
public:
    explicit TextDialog(CWnd *parent) : CModalDialog(kTextDialog, parent) {}

    BOOL OnInitDialog() override {
        SetDlgItemTextA(kNameField, "Orbelin");
        std::array<char, 16> buffer{};
        // Filled anew before the reads that write text, so that the zero ending each text must
        // come from the call. A size of 4 leaves room for "Orb" and its zero, and the result
        // counts the 3 characters only.
        buffer.fill('#');
        truncated = GetDlgItemTextA(kNameField, buffer.data(), 4);
        truncatedText = buffer.data();
        buffer.fill('#');
        whole = GetDlgItemTextA(kNameField, buffer.data(), int(buffer.size()));
        wholeText = buffer.data();
        buffer.fill('#');
        none = GetDlgItemTextA(kNameField, buffer.data(), 0);
        untouched = buffer[0];
        // The buffer is still full of '#' after the read with no room, so an empty text here shows
        // that a field which does not exist still gets a terminating zero written.
        missing = GetDlgItemTextA(999, buffer.data(), int(buffer.size()));
        missingText = buffer.data();
        SetDlgItemInt(kCountField, -42);
        count = GetDlgItemInt(kCountField);
        // Digits followed by something else do not count as 12: the whole text is refused and the
        // result is 0.
        SetDlgItemTextA(kCountField, "12x");
        notANumber = GetDlgItemInt(kCountField);
        // Ends the dialog before its loop waits for input, so DoModal returns IDOK with no user at
        // hand.
        EndDialog(IDOK);
        return TRUE;
    }

    // The numbers and the character start at values other than those expected, so a result that
    // was never stored fails its check.
    int truncated = -1;
    std::string truncatedText;
    int whole = -1;
    std::string wholeText;
    int none = -1;
    char untouched = 0;
    int missing = -1;
    std::string missingText;
    int count = 0;
    int notANumber = -1;
};

TEST_F(ContractFrame, ADialogsTextFieldsCutTheirTextToTheBufferAndReadIntegers) {
    TextDialog dialog(&frame_);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.truncated, 3);
    EXPECT_EQ(dialog.truncatedText, "Orb");
    EXPECT_EQ(dialog.whole, 7);
    EXPECT_EQ(dialog.wholeText, "Orbelin");
    EXPECT_EQ(dialog.none, 0);
    EXPECT_EQ(dialog.untouched, '#') << "no room, not even for the zero";
    EXPECT_EQ(dialog.missing, 0);
    EXPECT_EQ(dialog.missingText, "");
    EXPECT_EQ(dialog.count, -42);
    EXPECT_EQ(dialog.notANumber, 0);
}

TEST(ContractApp, IdleProcessingAsksForNoMore) {
    CWinApp *app = AfxGetApp();
    ASSERT_NE(app, nullptr);
    // FALSE tells the loop that no idle work is left, so it can wait for the next message.
    EXPECT_EQ(app->OnIdle(0), FALSE);
}

}  // namespace
