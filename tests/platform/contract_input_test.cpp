// The window layer's contract under input, on the backends with a window driver
// (window_driver.h) and a dialog driver (tests/dialogs/dialog_driver.h): a modal loop that takes
// the user's input, and a draw that looks for a close request while input and posted commands
// wait. What these hold can only fail while the loops run.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/colour.h"
#include "platform/app.h"
#include "platform/client_dc.h"
#include "platform/clipboard.h"
#include "platform/close_request.h"
#include "platform/file_dialog.h"
#include "platform/frame_wnd.h"
#include "platform/gdi.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/window_class.h"
#include "tests/dialogs/dialog_driver.h"
#include "tests/platform/window_driver.h"

namespace {

// The menu and the dialog template are those contract_test.cpp puts in force.
constexpr int kTextDialog = 100;
// ReadingDialog reads this field as text and the next one as a number.
constexpr int kNameField = 101;
constexpr int kCountField = 102;
// The menu's first item, "One", sends this command and its second, "Two", sends kSecond.
constexpr WORD kFirst = 200;
constexpr WORD kSecond = 300;
constexpr WORD kDraw = 400;
constexpr WORD kModal = 500;  // no menu item: only posted

// The longest a draw looks for a close request before it gives up: far more than a window
// system needs to hand one over, and still a bounded loop.
constexpr int kMostLooks = 200000;

const char *BlackClass() {
    return AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, LoadCursorA(nullptr, IDC_ARROW),
                               static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

// A frame that records its commands and whose kDraw draws rows of pixels, looking for a close
// request after each, as the main window's draw does.
class RecordingFrame : public CFrameWnd {
public:
    RecordingFrame() {
        Create(BlackClass(), "Input", WS_OVERLAPPEDWINDOW, rectDefault, nullptr, "MAINMENU");
    }
    // The flag is shared, so a test holding a copy can still read it once the frame is deleted.
    ~RecordingFrame() override { *gone = true; }

    const CommandMap *GetMessageMap() const override { return &map; }

    void OnFirst() { commands.push_back(kFirst); }
    void OnSecond() { commands.push_back(kSecond); }
    void OnModal() { modal(); }
    // Draws until a close request is seen or the looks run out. It only notes the request while
    // drawing and acts on it at the very end.
    void OnDraw() {
        drawing = true;
        {
            // The block releases the device context before the draw counts as ended and before the
            // window can be closed.
            CClientDC dc(this);
            for (int look = 0; look < looks && !closeSeen; ++look) {
                // The pixels fill a 64 by 64 square row by row: look 130 lands at x 2, y 2, and
                // look 4096 starts again at the corner.
                dc.SetPixel(look % 64, look / 64 % 64, COLOUR_WHITE);
                dc.Flush();
                closeSeen = CloseRequestWaiting(*this);
            }
        }
        drawing = false;
        // Copied before control returns to any message loop, so a command found here must have run
        // inside the draw.
        commandsAtDrawEnd = commands;
        if (closeSeen) {
            // This must stay the last step: closing destroys the window and deletes this object
            // with it, so no member may be touched afterwards.
            SendMessage(WM_CLOSE);
        }
    }

    std::shared_ptr<bool> gone = std::make_shared<bool>(false);
    std::vector<int> commands;
    std::vector<int> commandsAtDrawEnd;
    bool drawing = false;
    bool closeSeen = false;
    int looks = kMostLooks;  // how often the draw looks, unless a close request ends it
    std::function<void()> modal = [] {};  // what kModal runs

    static const std::array<CommandMapEntry, 4> entries;
    static const CommandMap map;
};
const std::array<CommandMapEntry, 4> RecordingFrame::entries{{
    ::OnCommand(kFirst, &RecordingFrame::OnFirst),
    ::OnCommand(kSecond, &RecordingFrame::OnSecond),
    ::OnCommand(kDraw, &RecordingFrame::OnDraw),
    ::OnCommand(kModal, &RecordingFrame::OnModal),
}};
// Defined after the entries it refers to, and linked to the map of CFrameWnd for what they do not
// cover.
const CommandMap RecordingFrame::map{&CFrameWnd::messageMap, entries};

// A dialog whose OK reads its fields before it ends.
class ReadingDialog : public CModalDialog {
public:
    explicit ReadingDialog(CWnd *parent) : CModalDialog(kTextDialog, parent) {}

    void OnOK() override {
        char buffer[32];
        // The fields are read before the base class ends the dialog, while its controls still
        // exist. The buffer has room for 31 characters and the closing zero.
        GetDlgItemTextA(kNameField, buffer, int(sizeof buffer));
        name = buffer;
        count = GetDlgItemInt(kCountField);
        CModalDialog::OnOK();
    }

    std::string name;
    int count = 0;
};

class ContractInput : public testing::Test {
protected:
    void SetUp() override {
        // Made with new and not deleted by the fixture, because the frame deletes itself when its
        // window is destroyed.
        frame_ = new RecordingFrame;
        // A copy of the shared flag, since frame_ may point to a deleted object by the time
        // TearDown asks.
        gone_ = frame_->gone;
        ASSERT_NE(frame_->GetSafeHwnd(), nullptr);
        ShowAndExpose(*frame_);
    }
    void TearDown() override {
        // Some tests close the window themselves, and then frame_ must not be used again.
        if (!*gone_) {
            frame_->DestroyWindow();
        }
        // The condition is never true, so this handles events for the full 10 ms and the next test
        // does not inherit them.
        ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(10));
    }

    RecordingFrame *frame_ = nullptr;
    std::shared_ptr<bool> gone_;
};

TEST_F(ContractInput, AModalLoopTakesTheUsersInputAndDeliversWhatWasPostedMeanwhile) {
    ReadingDialog dialog(frame_);
    // The steps run while the dialog is open. The first posts a command to the frame behind it,
    // the next two fill the fields and the last ends the dialog.
    const int result = RunModal(dialog, {
                                            [&] { frame_->PostMessage(WM_COMMAND, kSecond, 0); },
                                            TypeInto(kNameField, "Orbelin"),
                                            TypeInto(kCountField, " -12 "),
                                            Click(IDOK),
                                        });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.name, "Orbelin");
    // The spaces around the typed number are skipped and its sign is kept.
    EXPECT_EQ(dialog.count, -12);
    // No other loop runs in this test, so the dialog's own loop must have delivered the command.
    EXPECT_EQ(frame_->commands, std::vector<int>{kSecond});
}

TEST_F(ContractInput, TheQuitMessageEndsTheModalLoopItCameInAndThenRunWithItsCode) {
    int result = 0;
    // The dialog opens inside a command handler, so its loop is nested in the one of Run.
    frame_->modal = [&] {
        ReadingDialog dialog(frame_);
        result = RunModal(dialog, {[] { PostQuitMessage(9); }});
    };
    frame_->PostMessage(WM_COMMAND, kModal, 0);
    // The quit message reaches the inner loop first. That loop ends with -1, the handler returns,
    // and Run then ends with the same code 9.
    EXPECT_EQ(AfxGetApp()->Run(), 9);
    EXPECT_EQ(result, -1);
}

TEST_F(ContractInput, AMenuItemSendsItsCommandOnceTheLoopTakesIt) {
    std::vector<std::string> texts;
    for (const MenuItemSeen &item : MenuItems(*frame_)) {
        texts.push_back(item.text);
    }
    ASSERT_EQ(texts, (std::vector<std::string>{"One", "Two"}));
    // Items are chosen by position from 0, here in reverse, so the commands must arrive in the
    // order of the choices and not of the menu.
    ChooseMenuItem(*frame_, 1);
    ChooseMenuItem(*frame_, 0);
    EXPECT_TRUE(ProcessEventsUntil([&] { return frame_->commands.size() == 2; }));
    EXPECT_EQ(frame_->commands, (std::vector<int>{kSecond, kFirst}));
}

TEST_F(ContractInput, ACloseRequestDuringADrawIsSeenThereAndTheWindowGoesOnlyAfter) {
    bool asked = false;
    bool goneDuringDraw = false;
    const PresentWatcher watcher(*frame_, [&] {
        // Remembers the frame's end once seen, as the watcher can be called many times.
        goneDuringDraw = goneDuringDraw || *gone_;
        // Testing asked first also protects the frame: it can only be gone after the request, and
        // from then on frame_ is no longer read here.
        if (!asked && frame_->drawing) {
            asked = true;
            // A command posted first and the close request behind it, as the user would
            // queue them.
            frame_->PostMessage(WM_COMMAND, kFirst, 0);
            // The draw has to notice this request behind the waiting command without running that
            // command.
            RequestClose(*frame_);
        }
    });
    // A sent message runs the handler at once, so this returns only after the draw and the close
    // that follows it.
    frame_->SendMessage(WM_COMMAND, kDraw, 0);
    ASSERT_TRUE(asked);
    EXPECT_FALSE(goneDuringDraw) << "the close request was handled inside the draw";
    EXPECT_TRUE(*gone_) << "the draw saw no close request";
    // Gives whatever is still queued 50 ms to be handled now that its window is gone.
    ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_FALSE(ReadingPastInput());
}

TEST_F(ContractInput, ACommandPostedDuringADrawWaitsUntilTheDrawHasEnded) {
    bool posted = false;
    const PresentWatcher watcher(*frame_, [&] {
        if (!posted && frame_->drawing) {
            posted = true;
            frame_->PostMessage(WM_COMMAND, kSecond, 0);
        }
    });
    // No close request comes to end this draw, so a low count keeps it short.
    frame_->looks = 100;
    frame_->SendMessage(WM_COMMAND, kDraw, 0);
    ASSERT_TRUE(posted);
    EXPECT_FALSE(frame_->closeSeen);
    // The copy made at the end of the draw is checked, as it shows what had run by then.
    EXPECT_TRUE(frame_->commandsAtDrawEnd.empty()) << "the command ran within the draw";
    // The posted command was held back, not lost: the next loop delivers it.
    EXPECT_TRUE(ProcessEventsUntil([&] { return !frame_->commands.empty(); }));
    EXPECT_EQ(frame_->commands, std::vector<int>{kSecond});
}

TEST_F(ContractInput, AWindowManagersCloseRequestDestroysTheWindowAndItsObject) {
    // Only some backends have a window manager that sends such requests, so the others skip the
    // test.
    if (!kSystemRules.windowManagerClosesWindows) {
        GTEST_SKIP() << "nothing outside the program asks its window to close";
    }
    RequestClose(*frame_);
    // No draw is running here, so the ordinary loop handles the request. Only the shared flag is
    // read, as the frame may be gone.
    EXPECT_TRUE(ProcessEventsUntil([&] { return *gone_; }));
}

// The clipboard takes data from the application's main window, as a program's.
class ContractMainWindow : public ContractInput {
protected:
    void SetUp() override {
        // The base comes first because it creates the frame that becomes the main window.
        ContractInput::SetUp();
        AfxGetApp()->m_pMainWnd = frame_;
    }
    void TearDown() override {
        // Cleared before the base destroys the frame, so the application does not keep a pointer
        // to a deleted window.
        AfxGetApp()->m_pMainWnd = nullptr;
        ContractInput::TearDown();
    }
};

TEST_F(ContractMainWindow, TheClipboardHoldsTheLastTextOrPicturePutThere) {
    // Starts from an empty clipboard, so text from elsewhere cannot pass for the text copied here.
    ClearClipboard();
    CopyTextToClipboard("Orbelin's Egg \xC3\xA9");  // UTF-8 beyond ASCII
    EXPECT_EQ(ClipboardText(), "Orbelin's Egg \xC3\xA9");

    RasterImage picture(3, 2);
    // The six values all differ, so a flipped or shifted picture would not compare equal. They go
    // in row by row: number 4 lands at x 1, y 1.
    const Pixel pixels[] = {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF123456};
    for (int i = 0; i < 6; ++i) {
        picture.buffer().at(i % 3, i / 3) = pixels[i];
    }
    CopyPictureToClipboard(picture);
    const std::optional<RasterImage> pasted = ClipboardPicture();
    ASSERT_TRUE(pasted.has_value());
    EXPECT_EQ(pasted->width(), 3);
    EXPECT_EQ(pasted->height(), 2);
    EXPECT_EQ(pasted->pixels(), picture.pixels()) << "rows in order, colours as they were";
    EXPECT_EQ(ClipboardText(), std::nullopt) << "the picture replaced the text";
}

TEST_F(ContractInput, AMessageBoxShowsItsTextAndTitleUntilOneOfItsButtonsIsClicked) {
    struct Case {
        UINT type;
        bool accept;
        int result;
    };
    const Case cases[] = {
        {MB_OK | MB_ICONHAND, true, IDOK},
        {MB_OK | MB_ICONHAND, false, IDOK},  // OK is its one button
        {MB_OKCANCEL | MB_ICONEXCLAMATION, true, IDOK},
        {MB_OKCANCEL | MB_ICONEXCLAMATION, false, IDCANCEL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + (c.accept ? " OK" : " Cancel"));
        ModalWindowSeen box;
        // The script must be in place before the box opens, because MessageBoxA returns only once
        // the box is answered. Its step copies what was shown, and the checks follow afterwards.
        ModalScript script({[&](const ModalWindowSeen &seen) {
            box = seen;
            return ModalAnswer{.accept = c.accept};
        }});
        EXPECT_EQ(MessageBoxA(frame_, "Nothing \xC3\xA9 was saved.", "Save", c.type), c.result);
        // Exactly one window must have come up. Otherwise box would still hold its defaults and
        // the checks below would mean nothing.
        ASSERT_EQ(script.played(), 1u);
        EXPECT_EQ(box.kind, ModalWindowSeen::Kind::kMessageBox);
        EXPECT_EQ(box.title, "Save");
        EXPECT_EQ(box.text, "Nothing \xC3\xA9 was saved.");
    }
}

TEST_F(ContractInput, TheFileDialogGivesTheAbsoluteNameChosenWithItsSuffixOrNothing) {
    if (!kSystemRules.fileDialogTakesAName) {
        GTEST_SKIP() << "the system's file dialog takes no name";
    }
    namespace fs = std::filesystem;
    // The title and the suggested name return below as the dialog's title and text. The suffix is
    // added only to a name without it: "second" becomes second.png, while third.png stays as it
    // is.
    const SaveFileRequest request{"Keep", "Pictures (*.png)", "png", "first.png"};
    const fs::path folder = fs::temp_directory_path();
    struct Case {
        ModalAnswer answer;
        std::optional<fs::path> chosen;
    };
    const Case cases[] = {
        {{.accept = false}, std::nullopt},
        {{.accept = true, .name = (folder / "second").string()}, folder / "second.png"},
        {{.accept = true, .name = (folder / "third.png").string()}, folder / "third.png"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer.name);
        ModalWindowSeen dialog;
        ModalScript script({[&](const ModalWindowSeen &seen) {
            dialog = seen;
            return c.answer;
        }});
        const std::optional<std::string> chosen = AskSaveFileName(frame_, request);
        ASSERT_EQ(script.played(), 1u);
        EXPECT_EQ(dialog.kind, ModalWindowSeen::Kind::kFileDialog);
        EXPECT_EQ(dialog.title, "Keep");
        EXPECT_EQ(dialog.text, "first.png");
        EXPECT_TRUE(dialog.asksToSave);
        // Both must agree on whether there is a name before either is read, so the cancelled case
        // stops at the test below.
        ASSERT_EQ(chosen.has_value(), c.chosen.has_value());
        if (chosen) {
            EXPECT_TRUE(fs::path(*chosen).is_absolute()) << *chosen;
            // Both paths are put in normal form, so a different spelling of the same path does not
            // count as a difference.
            EXPECT_EQ(fs::path(*chosen).lexically_normal(), c.chosen->lexically_normal());
        }
        // The dialog only asks for a name and must not create the file. The cancelled case has no
        // name, so another one is checked in its place.
        EXPECT_FALSE(fs::exists(c.chosen.value_or(folder / "none"))) << "nothing written";
    }
}

}  // namespace
