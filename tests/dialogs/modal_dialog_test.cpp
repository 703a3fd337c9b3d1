// The dialog host: building from templates, the modal loop, command routing, keys and the
// calls dialogs make on their controls.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <optional>

#include "platform/modal_dialog.h"
#include "res/program_resources.h"
#include "res/resource_ids.h"
#include "tests/dialogs/dialog_driver.h"

namespace {

// A dialog that records how the host calls it.
class ProbeDialog : public CModalDialog {
public:
    using CModalDialog::CModalDialog;

    // Records what the host has done by the time it makes this call, then ends the dialog from
    // within it if the test asked for that.
    BOOL OnInitDialog() override {
        ++initCalls;
        visibleAtInit = IsShown(*this);
        controlsAtInit = GetDlgItem(IDCANCEL) != nullptr && GetDlgItem(IDC_MODULUS) != nullptr;
        if (endAtInit) {
            EndDialog(*endAtInit);
        }
        return FALSE;
    }

    int initCalls = 0;
    // This field and the next start at the values that fail the test, so the test passes only if
    // OnInitDialog ran and overwrote them.
    bool visibleAtInit = true;
    bool controlsAtInit = false;
    // Empty means that the dialog runs on. An optional leaves all integers, 0 included, free to be
    // used as results.
    std::optional<int> endAtInit;
};

// A dialog whose own map takes IDCANCEL ahead of the base's.
class OwnCancelDialog : public CModalDialog {
public:
    using CModalDialog::CModalDialog;
    const CommandMap *GetMessageMap() const override { return &messageMap; }
    // 77 differs from IDCANCEL, so the result tells which handler took the command.
    void OnOwnCancel() { EndDialog(77); }

    static const CommandMapEntry entries[];
    static const CommandMap messageMap;
};

const CommandMapEntry OwnCancelDialog::entries[] = {
    OnCommand<OwnCancelDialog>(IDCANCEL, &OwnCancelDialog::OnOwnCancel),
};
// The first member links to the base's map, through which commands without an entry here, such as
// IDOK, still find their handler.
const CommandMap OwnCancelDialog::messageMap{&CModalDialog::messageMap, entries};

TEST(ModalDialog, ReturnsWhatEndDialogWasGiven) {
    // Zero and a negative number are included to show that the result comes back unchanged and is
    // not read as a failure.
    for (const int result : {0, IDOK, IDCANCEL, 42, -7}) {
        CModalDialog dialog(IDD_PARAMETERS, nullptr);
        EXPECT_EQ(RunModal(dialog, {[&dialog, result] { dialog.EndDialog(result); }}), result);
    }
}

TEST(ModalDialog, UnknownTemplateFailsWithoutInitialising) {
    ProbeDialog dialog(999, nullptr);
    // Calls DoModal without a script: no dialog is built, so no loop would run the steps. -1 is
    // the result for a template that cannot be found.
    EXPECT_EQ(dialog.DoModal(), -1);
    EXPECT_EQ(dialog.initCalls, 0);
}

TEST(ModalDialog, InitialisesOnceWithAllControlsBeforeShowing) {
    ProbeDialog dialog(IDD_PARAMETERS, nullptr);
    RunModal(dialog, {PressKey(Key::kEscape)});
    EXPECT_EQ(dialog.initCalls, 1);
    EXPECT_FALSE(dialog.visibleAtInit);
    // Where controls are not windows of the system's, GetDlgItem has nothing to give, so what the
    // probe recorded about them means nothing.
    if (ControlsHaveWindows()) {
        EXPECT_TRUE(dialog.controlsAtInit);
    }
}

// Needs no script, as the dialog ends before any user input. Afterwards DoModal must return the
// given 5 and leave no window handle behind.
TEST(ModalDialog, EndingDuringInitialisationNeverShows) {
    ProbeDialog dialog(IDD_PARAMETERS, nullptr);
    dialog.endAtInit = 5;
    EXPECT_EQ(dialog.DoModal(), 5);
    EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
}

// How each way of closing reaches the base class's OnOK and OnCancel.
struct CloseCase {
    const char *name;
    int templateId;
    // Shared by copy with RunModal, and built before the dialog exists; the steps here find their
    // window when they run.
    std::vector<Step> steps;
    int result;
};
void PrintTo(const CloseCase &c, std::ostream *os) {
    *os << c.name;
}

class ModalDialogClosing : public testing::TestWithParam<CloseCase> {};

TEST_P(ModalDialogClosing, SendsTheCommand) {
    // Uses the base class itself, so the result shows what its own OnOK and OnCancel pass to
    // EndDialog.
    CModalDialog dialog(GetParam().templateId, nullptr);
    EXPECT_EQ(RunModal(dialog, GetParam().steps), GetParam().result);
}

// The rows pair a template that has OK and Cancel buttons, IDD_PARAMETERS, with one that has
// neither, IDD_EQUATION. Enter gives IDOK from a field but IDCANCEL when the Cancel button has the
// focus; with no button at all, Enter, Escape and the title bar must still send their commands.
INSTANTIATE_TEST_SUITE_P(
    Keys, ModalDialogClosing,
    testing::Values(
        CloseCase{"EnterInAFieldPressesTheDefaultButton",
                  IDD_PARAMETERS,
                  {FocusOn(IDC_ALPHA), PressKey(Key::kReturn)},
                  IDOK},
        CloseCase{"EnterOnTheDefaultButton",
                  IDD_PARAMETERS,
                  {FocusOn(IDOK), PressKey(Key::kReturn)},
                  IDOK},
        CloseCase{"EnterOnAnotherButtonPressesThatOne",
                  IDD_PARAMETERS,
                  {FocusOn(IDCANCEL), PressKey(Key::kReturn)},
                  IDCANCEL},
        CloseCase{"EnterWithNoButtonSendsOk",
                  IDD_EQUATION,
                  {FocusOn(IDC_EQUATION_SQUARES), PressKey(Key::kReturn)},
                  IDOK},
        CloseCase{"EscapeInAField",
                  IDD_PARAMETERS,
                  {FocusOn(IDC_RADIUS), PressKey(Key::kEscape)},
                  IDCANCEL},
        CloseCase{"EscapeWithNoButton", IDD_EQUATION, {PressKey(Key::kEscape)}, IDCANCEL},
        CloseCase{
            "SpaceOnAFocusedButton", IDD_PARAMETERS, {FocusOn(IDOK), PressKey(Key::kSpace)}, IDOK},
        CloseCase{"ClickOk", IDD_PARAMETERS, {Click(IDOK)}, IDOK},
        CloseCase{"ClickCancel", IDD_PARAMETERS, {Click(IDCANCEL)}, IDCANCEL},
        CloseCase{"TitleBarClose", IDD_PARAMETERS, {CloseFromTitleBar()}, IDCANCEL},
        CloseCase{"TitleBarCloseWithNoButton", IDD_EQUATION, {CloseFromTitleBar()}, IDCANCEL}),
    CaseName());

// Escape sends IDCANCEL, which the derived entry answers with 77. The second dialog's OK has no
// derived entry, so it must fall through to the base and give IDOK.
TEST(ModalDialog, DerivedMapComesBeforeTheBase) {
    OwnCancelDialog cancelled(IDD_PARAMETERS, nullptr);
    EXPECT_EQ(RunModal(cancelled, {PressKey(Key::kEscape)}), 77);
    OwnCancelDialog accepted(IDD_PARAMETERS, nullptr);
    EXPECT_EQ(RunModal(accepted, {Click(IDOK)}), IDOK);
}

// Input alone must not change the mark in either direction. The first click leaves the box clear;
// after CheckDlgButton sets it, a click and then Space leave it set. Changing the mark is
// therefore the job of the dialog's own code.
TEST(ModalDialog, PlainCheckBoxKeepsItsMarkWhenClicked) {
    CModalDialog dialog(IDD_EQUATION, nullptr);
    RunModal(dialog, {
                         Click(IDC_EQUATION_SINE),
                         [&] { EXPECT_FALSE(IsChecked(dialog, IDC_EQUATION_SINE)); },
                         [&] { dialog.CheckDlgButton(IDC_EQUATION_SINE, BST_CHECKED); },
                         Click(IDC_EQUATION_SINE),
                         FocusOn(IDC_EQUATION_SINE),
                         PressKey(Key::kSpace),
                         [&] { EXPECT_TRUE(IsChecked(dialog, IDC_EQUATION_SINE)); },
                         PressKey(Key::kEscape),
                     });
}

TEST(ModalDialog, TabVisitsTheTabStopsInTemplateOrder) {
    CModalDialog dialog(IDD_PARAMETERS, nullptr);
    std::vector<int> visited;
    std::vector<Step> steps{FocusOn(IDC_RESOLUTION)};
    for (int i = 0; i < 6; ++i) {
        // Records the focus before pressing Tab, so the starting field is the first entry. Six
        // rounds give six entries; where the sixth Tab lands is not recorded.
        steps.push_back([&] { visited.push_back(FocusedControl(dialog)); });
        steps.push_back(PressKey(Key::kTab));
    }
    steps.push_back(PressKey(Key::kEscape));
    RunModal(dialog, std::move(steps));
    EXPECT_EQ(visited, (std::vector<int>{IDC_RESOLUTION, IDC_RADIUS, IDC_ALPHA, IDC_MODULUS, IDOK,
                                         IDCANCEL}));
}

// The integer-field rules themselves are the number text's; these rows show that a field's
// whole text, however long, reaches them.
TEST(ModalDialog, GetDlgItemIntReadsTheFieldsWholeText) {
    // The padded rows are 201 characters long, so a read into a short fixed buffer would find only
    // spaces in the first of them and give 0 instead of 7. 2147483648 is one more than an int can
    // hold and reads as 0, as does text that does not begin with a number.
    const std::pair<std::string, int> cases[] = {
        {"720", 720},
        {" -5 ", -5},
        {std::string(200, ' ') + "7", 7},
        {"7" + std::string(200, ' '), 7},
        {"abc", 0},
        {"2147483648", 0},
        {"\xE2\x82\xAC"
         "7",
         0},
    };
    CModalDialog dialog(IDD_PARAMETERS, nullptr);
    RunModal(dialog, {
                         [&] {
                             // All rows run in one step: PutText replaces the text at once, so no
                             // return to the event loop is needed between writing and reading.
                             for (const auto &[text, value] : cases) {
                                 PutText(dialog, IDC_MODULUS, text);
                                 EXPECT_EQ(dialog.GetDlgItemInt(IDC_MODULUS), value)
                                     << '"' << text << '"';
                             }
                         },
                         PressKey(Key::kEscape),
                     });
}

TEST(ModalDialog, SetDlgItemIntShowsSignedDecimalText) {
    // INT_MIN is the edge case: its magnitude does not fit in an int, so a conversion that simply
    // negates the value first would overflow.
    const std::pair<int, const char *> cases[] = {
        {720, "720"}, {-1, "-1"}, {INT_MIN, "-2147483648"}};
    CModalDialog dialog(IDD_PARAMETERS, nullptr);
    RunModal(dialog, {
                         [&] {
                             for (const auto &[value, text] : cases) {
                                 dialog.SetDlgItemInt(IDC_RESOLUTION, value);
                                 EXPECT_EQ(TextOf(dialog, IDC_RESOLUTION), text);
                             }
                         },
                         PressKey(Key::kEscape),
                     });
}

struct TextReadCase {
    const char *typed;  // UTF-8, as the user typed it
    // Counts the terminator, so at most limit - 1 characters are copied.
    int limit;
    const char *read;  // null: the buffer is left alone
    // The returned length in Latin-1 characters, without the terminator.
    int count;
};

TEST(ModalDialog, GetDlgItemTextAKeepsWithinTheLimitAndTerminates) {
    // With limit 10 the eleven characters of 2.718281828 are cut to nine plus the terminator.
    // Limit 1 leaves room for the terminator alone, and limit 0 for nothing, so the buffer stays
    // untouched. Some literals are split because a hex escape would otherwise take in the digit 5
    // or 7 that follows it.
    const TextReadCase cases[] = {
        {"2.718281828", 10, "2.7182818", 9},
        {"123456789012", 10, "123456789", 9},
        {"23.", 10, "23.", 3},
        {"1.23456789e+010", 28, "1.23456789e+010", 15},
        {"", 10, "", 0},
        {"abc", 1, "", 0},
        {"abc", 0, nullptr, 0},
        {"\xC3\xA9"
         "5",
         10,
         "\xE9"
         "5",
         2},  // é is one Latin-1 character
        {"\xE2\x82\xAC"
         "5",
         10, "?5", 2},  // € is outside Latin-1
    };
    CModalDialog dialog(IDD_PARAMETERS, nullptr);
    RunModal(dialog,
             {
                 [&] {
                     for (const TextReadCase &c : cases) {
                         PutText(dialog, IDC_ALPHA, c.typed);
                         // As large as the largest limit in the table; a row with a higher limit
                         // needs a larger buffer.
                         char buffer[28];
                         // The filler makes an untouched buffer recognisable and exposes a missing
                         // terminator, since the comparison would run on into the x characters.
                         std::memset(buffer, 'x', sizeof buffer);
                         EXPECT_EQ(dialog.GetDlgItemTextA(IDC_ALPHA, buffer, c.limit), c.count)
                             << c.typed;
                         if (c.read == nullptr) {
                             EXPECT_EQ(buffer[0], 'x');
                         } else {
                             EXPECT_STREQ(buffer, c.read) << c.typed;
                         }
                     }
                 },
                 PressKey(Key::kEscape),
             });
}

TEST(ModalDialog, SetDlgItemTextAShowsLatin1) {
    CModalDialog dialog(IDD_PARAMETERS, nullptr);
    RunModal(dialog, {
                         [&] {
                             // One Latin-1 byte per accented letter goes in, and TextOf gives two
                             // UTF-8 bytes for each: three bytes become five.
                             dialog.SetDlgItemTextA(IDC_RADIUS, "\xE9t\xE9");
                             EXPECT_EQ(TextOf(dialog, IDC_RADIUS), "\xC3\xA9t\xC3\xA9");
                         },
                         PressKey(Key::kEscape),
                     });
}

TEST(ModalDialog, MessageBoxIsOwnedByTheDialogAndShowsTheTextAsGiven) {
    CModalDialog dialog(IDD_PARAMETERS, nullptr);
    // Starts at a value other than IDOK. MessageBoxExA blocks in the box's own loop, so answer
    // changes only after DismissError has clicked OK there. The tags in the text must come back
    // literally, not as formatting.
    int answer = 0;
    RunModal(dialog, {
                         [&] {
                             answer = dialog.MessageBoxExA("<b>not bold</b>", "ERROR",
                                                           MB_OK | MB_ICONHAND, 0);
                         },
                         DismissError(dialog, "<b>not bold</b>"),
                         [&] { EXPECT_EQ(answer, IDOK); },
                         PressKey(Key::kEscape),
                     });
}

}  // namespace
