// The Equation dialog as a user meets it: the marks it opens with, each click writing the
// setting at once, and closing by any means keeping the last click.
#include <gtest/gtest.h>

#include "core/settings.h"
#include "dialogs/equation_dialog.h"
#include "res/resource_ids.h"
#include "tests/dialogs/dialog_driver.h"

namespace {

using EquationDialogTest = FreshSettingsTest;

// Checks both boxes, so that two marks or none fail as surely as the wrong one. The marks are read
// when the step runs, after the steps before it have taken effect.
Step ExpectMarks(CModalDialog &dialog, bool sine) {
    return [&dialog, sine] {
        EXPECT_EQ(IsChecked(dialog, IDC_EQUATION_SINE), sine);
        EXPECT_EQ(IsChecked(dialog, IDC_EQUATION_SQUARES), !sine);
    };
}

TEST_F(EquationDialogTest, OpensWithTheMarkOfTheStoredEquation) {
    // The rows 5 and -1 expect the squares mark, as EQUATION_SQUARES does, and the check after
    // closing expects the stored number itself to survive. Showing a mark for an unlisted value
    // must not replace that value.
    const std::pair<int32_t, bool> cases[] = {
        {EQUATION_SINE, true}, {EQUATION_SQUARES, false}, {5, false}, {-1, false}};
    for (const auto &[equation, sine] : cases) {
        EggSettings.equation = equation;
        CEquationDialog dialog(IDD_EQUATION, nullptr);
        RunModal(dialog, {ExpectMarks(dialog, sine), PressKey(Key::kEscape)});
        EXPECT_EQ(EggSettings.equation, equation) << "opening and closing writes nothing";
    }
}

enum class By { kMouse, kSpace };

// A session: the equation stored at opening, the boxes clicked in turn, how it is closed.
struct Session {
    const char *name;
    int32_t initial;
    // May be empty; then the session consists of the closing step alone.
    std::vector<int> clicks;
    // With kSpace each box is given the focus first, since the key goes to the focused control.
    By by;
    // Built while the suite is instantiated, before any dialog exists. This works because a step
    // looks for its window only when it runs.
    Step close;
    int result;
    // What the setting holds after closing. Cancelling does not restore initial, so rows that end
    // in IDCANCEL still expect the last click's equation.
    int32_t final;
};
// gtest finds this overload through the argument's namespace and prints the session's name in its
// messages instead of the bytes of the struct.
void PrintTo(const Session &c, std::ostream *os) {
    *os << c.name;
}

// Deriving from the settings fixture as well gives each session its own reset before and after.
class EquationDialogSession : public EquationDialogTest,
                              public testing::WithParamInterface<Session> {};

// Builds one script per session. Two clicks by mouse give click, marks, setting, click, marks,
// setting, close: seven steps. By Space each click takes four steps, so two clicks and the close
// make nine.
TEST_P(EquationDialogSession, EachClickWritesAtOnceAndClosingKeepsIt) {
    const Session &c = GetParam();
    EggSettings.equation = c.initial;
    CEquationDialog dialog(IDD_EQUATION, nullptr);
    std::vector<Step> steps;
    for (const int id : c.clicks) {
        if (c.by == By::kMouse) {
            steps.push_back(Click(id));
        } else {
            steps.push_back(FocusOn(id));
            steps.push_back(PressKey(Key::kSpace));
        }
        // Captured by value in the steps below, because the loop has ended by the time they run.
        const bool sine = id == IDC_EQUATION_SINE;
        steps.push_back(ExpectMarks(dialog, sine));
        steps.push_back(
            [sine] { EXPECT_EQ(EggSettings.equation, sine ? EQUATION_SINE : EQUATION_SQUARES); });
    }
    steps.push_back(c.close);
    EXPECT_EQ(RunModal(dialog, std::move(steps)), c.result);
    EXPECT_EQ(EggSettings.equation, c.final);
}

// CheckedBoxStaysChecked clicks the marked box twice, so a box that toggled would be caught by the
// first check. ClickOnTheMarkedBoxWritesAgain starts from 5, where the squares box is already
// marked, and expects the click to turn 5 into EQUATION_SQUARES; NoClickEnter shows that 5 stays
// when nothing is clicked, even on IDOK.
INSTANTIATE_TEST_SUITE_P(
    Clicks, EquationDialogSession,
    testing::Values(Session{"SquaresThenEscapeKeepsSquares",
                            EQUATION_SINE,
                            {IDC_EQUATION_SQUARES},
                            By::kMouse,
                            PressKey(Key::kEscape),
                            IDCANCEL,
                            EQUATION_SQUARES},
                    Session{"SquaresThenSineThenEnter",
                            EQUATION_SINE,
                            {IDC_EQUATION_SQUARES, IDC_EQUATION_SINE},
                            By::kMouse,
                            PressKey(Key::kReturn),
                            IDOK,
                            EQUATION_SINE},
                    Session{"CheckedBoxStaysChecked",
                            EQUATION_SINE,
                            {IDC_EQUATION_SINE, IDC_EQUATION_SINE},
                            By::kMouse,
                            PressKey(Key::kEscape),
                            IDCANCEL,
                            EQUATION_SINE},
                    Session{"ClickOnTheMarkedBoxWritesAgain",
                            5,
                            {IDC_EQUATION_SQUARES},
                            By::kMouse,
                            PressKey(Key::kEscape),
                            IDCANCEL,
                            EQUATION_SQUARES},
                    Session{"SineThenTitleBarClose",
                            EQUATION_SQUARES,
                            {IDC_EQUATION_SINE},
                            By::kMouse,
                            CloseFromTitleBar(),
                            IDCANCEL,
                            EQUATION_SINE},
                    Session{"SpaceOnAFocusedBox",
                            EQUATION_SINE,
                            {IDC_EQUATION_SQUARES},
                            By::kSpace,
                            PressKey(Key::kEscape),
                            IDCANCEL,
                            EQUATION_SQUARES},
                    Session{"SpaceBothWays",
                            EQUATION_SQUARES,
                            {IDC_EQUATION_SINE, IDC_EQUATION_SQUARES},
                            By::kSpace,
                            PressKey(Key::kReturn),
                            IDOK,
                            EQUATION_SQUARES},
                    Session{"NoClickEnter", 5, {}, By::kMouse, PressKey(Key::kReturn), IDOK, 5},
                    Session{"NoClickEscape",
                            EQUATION_SQUARES,
                            {},
                            By::kMouse,
                            PressKey(Key::kEscape),
                            IDCANCEL,
                            EQUATION_SQUARES}),
    CaseName());

}  // namespace
