// The two dialogs of the real egg program on a real X server, used as a user would: opened
// from the menu bar, typed into and clicked with real input, and judged by the next "DRAW"
// against egg-render's picture for the settings the dialogs should have stored.
#include <gtest/gtest.h>

#include "res/resource_ids.h"
#include "tests/e2e/egg_on_x.h"

namespace {

using namespace std::chrono_literals;

constexpr const char *kTitle = "Orbelin's Egg by Quellbrook";

class DialogsOnX : public EggOnX, public testing::WithParamInterface<Desktop> {
protected:
    Desktop desktop() const override { return GetParam(); }

    // A click on the main window's client area, which the open modal window blocks.
    void ClickBlockedWindow() {
        const std::optional<XGeometry> size = x_.Geometry(window_);
        ASSERT_TRUE(size);
        tool_.Click(window_, size->width - 20, size->height - 20);
    }

    // Opens the Parameters dialog and, with a radius too small, the error box over it.
    void OpenErrorBoxOverParameters(XWindow &parameters, XWindow &error) {
        ClickMenuItem(1);
        parameters = WaitForDialog("Parameters");
        ASSERT_NE(parameters, 0u);
        Retype(parameters, IDC_RADIUS, "0.5");
        tool_.Key("Return");
        error = WaitForDialog("ERROR");
        ASSERT_NE(error, 0u);
    }
};

TEST_P(DialogsOnX, ParametersThenEquationReachTheNextDraws) {
    // The settings as typed; Alpha is read back from the first nine characters it shows.
    const std::vector<std::string> typed{
        "--resolution", "100",  //
        "--radius",     "40",   //
        "--alpha",      "2.7182818",
    };
    std::vector<std::string> squares = typed;
    squares.insert(squares.end(), {"--equation", "squares"});

    ClickMenuItem(1);
    const XWindow parameters = WaitForDialog("Parameters");
    ASSERT_NE(parameters, 0u);
    // The main window takes no input while the dialog is open.
    ClickDraw();
    Retype(parameters, IDC_RESOLUTION, "100");
    Retype(parameters, IDC_RADIUS, "40");
    tool_.Key("Return");
    ASSERT_TRUE(WaitUntilClosed(parameters)) << "OK did not close the dialog";
    EXPECT_EQ(tool_.WindowName(window_), kTitle) << "a DRAW got through to the main window";
    EXPECT_TRUE(AllBlack(GrabClient()));

    ClickDraw();
    EXPECT_EQ(WaitForEgg(typed), "");

    ClickMenuItem(2);
    const XWindow equation = WaitForDialog("Choose Equasion");
    ASSERT_NE(equation, 0u);
    ClickControl(equation, IDD_EQUATION, IDC_EQUATION_SQUARES);
    tool_.Key("Escape");
    ASSERT_TRUE(WaitUntilClosed(equation)) << "Esc did not close the dialog";

    ClickDraw();
    const RasterImage client = GrabClient();
    ASSERT_NE(Difference(EggRenderPicture(client.width(), client.height(), typed),
                         EggRenderPicture(client.width(), client.height(), squares)),
              "")
        << "the two equations should draw different pictures";
    EXPECT_EQ(WaitForEgg(squares), "");
}

struct KeyCase {
    const char *name;
    int menuItem;
    const char *caption;
    const char *key;  // the key that closes the dialog
};

void PrintTo(const KeyCase &c, std::ostream *out) {
    *out << c.name;
}

class KeyboardOnX : public EggOnX,
                    public testing::WithParamInterface<std::tuple<Desktop, KeyCase>> {
protected:
    Desktop desktop() const override { return std::get<0>(GetParam()); }
};

// A click on the blocked main window leaves the keyboard with the dialog, and brings it up.
TEST_P(KeyboardOnX, StaysWithTheDialogWhenTheBlockedWindowIsClicked) {
    const KeyCase &c = std::get<1>(GetParam());
    ClickMenuItem(c.menuItem);
    const XWindow dialog = WaitForDialog(c.caption);
    ASSERT_NE(dialog, 0u);
    ClickDraw();
    EXPECT_TRUE(WaitUntil(5s, [&] { return x_.IsInside(x_.InputFocus(), dialog); }))
        << "the keyboard focus left the dialog";
    tool_.Key(c.key);
    EXPECT_TRUE(WaitUntilClosed(dialog)) << c.key << " did not reach the dialog";
    EXPECT_EQ(tool_.WindowName(window_), kTitle) << "a DRAW got through to the main window";
}

// The window manager's close of the main window while a dialog is open is kept until the
// dialog ends: the dialog stays for the user to finish with, and the program then ends with 0.
class CloseWhileModalOnX : public KeyboardOnX {};

TEST_P(CloseWhileModalOnX, TheProgramEndsWithZeroOnceTheDialogEnds) {
    const KeyCase &c = std::get<1>(GetParam());
    ClickMenuItem(c.menuItem);
    const XWindow dialog = WaitForDialog(c.caption);
    ASSERT_NE(dialog, 0u);
    x_.SendCloseRequest(window_);
    EXPECT_TRUE(WaitUntil(5s, [&] { return x_.IsInside(x_.InputFocus(), dialog); }))
        << "the keyboard focus left the dialog";
    EXPECT_NE(x_.Grab(dialog).width(), 0) << "the close request ended the dialog";
    tool_.Key(c.key);
    EXPECT_TRUE(WaitUntilClosed(dialog)) << c.key << " did not reach the dialog";
    ExpectEndsWithZero(15s, "the dialog ended");
}

const KeyCase kDialogKeys[] = {
    {"ParametersEscape", 1, "Parameters", "Escape"},
    {"ParametersEnter", 1, "Parameters", "Return"},
    {"EquationEscape", 2, "Choose Equasion", "Escape"},
};

std::string KeyCaseName(const testing::TestParamInfo<std::tuple<Desktop, KeyCase>> &info) {
    return DesktopName({std::get<0>(info.param), info.index}) + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Dialogs, KeyboardOnX,
                         testing::Combine(testing::Values(Desktop::kBare, Desktop::kOpenbox),
                                          testing::ValuesIn(kDialogKeys)),
                         KeyCaseName);
INSTANTIATE_TEST_SUITE_P(Dialogs, CloseWhileModalOnX,
                         testing::Combine(testing::Values(Desktop::kBare, Desktop::kOpenbox),
                                          testing::ValuesIn(kDialogKeys)),
                         KeyCaseName);

// With the error box over the dialog, the keyboard goes back to the box, the topmost modal
// window; once it is gone, to the dialog.
TEST_P(DialogsOnX, KeyboardStaysWithTheMessageBoxWhenTheBlockedWindowIsClicked) {
    XWindow parameters = 0;
    XWindow error = 0;
    ASSERT_NO_FATAL_FAILURE(OpenErrorBoxOverParameters(parameters, error));

    ClickDraw();
    EXPECT_TRUE(WaitUntil(5s, [&] { return x_.IsInside(x_.InputFocus(), error); }))
        << "the keyboard focus left the message box";
    tool_.Key("Return");
    ASSERT_TRUE(WaitUntilClosed(error)) << "Enter did not reach the message box";

    ClickBlockedWindow();
    tool_.Key("Escape");
    EXPECT_TRUE(WaitUntilClosed(parameters)) << "Esc did not reach the dialog";
    EXPECT_EQ(tool_.WindowName(window_), kTitle) << "a DRAW got through to the main window";
}

// A close request that comes while the error box is over the dialog waits for both: the box
// ending leaves the dialog open, and the dialog ending ends the program.
TEST_P(DialogsOnX, ACloseRequestUnderTheMessageBoxWaitsForTheDialogToEnd) {
    XWindow parameters = 0;
    XWindow error = 0;
    ASSERT_NO_FATAL_FAILURE(OpenErrorBoxOverParameters(parameters, error));

    x_.SendCloseRequest(window_);
    EXPECT_TRUE(WaitUntil(5s, [&] { return x_.IsInside(x_.InputFocus(), error); }))
        << "the keyboard focus left the message box";
    tool_.Key("Return");
    ASSERT_TRUE(WaitUntilClosed(error)) << "Enter did not reach the message box";
    EXPECT_FALSE(egg_->WaitFor(2s)) << "the program ended with the dialog still open";
    EXPECT_NE(x_.Grab(parameters).width(), 0) << "the dialog closed with the message box";

    ClickBlockedWindow();
    tool_.Key("Escape");
    EXPECT_TRUE(WaitUntilClosed(parameters)) << "Esc did not reach the dialog";
    ExpectEndsWithZero(15s, "the dialog ended");
}

// Typing and Tab go on reaching the fields after a click on the blocked window.
TEST_P(DialogsOnX, TypingAndTabReachTheFieldsAfterTheBlockedWindowIsClicked) {
    ClickMenuItem(1);
    const XWindow parameters = WaitForDialog("Parameters");
    ASSERT_NE(parameters, 0u);
    ClickControl(parameters, IDD_PARAMETERS, IDC_RESOLUTION);
    ClickBlockedWindow();
    tool_.Key("ctrl+a");
    tool_.Type("150");
    tool_.Key("Tab");
    tool_.Key("ctrl+a");
    tool_.Type("40");
    ClickBlockedWindow();
    tool_.Key("Return");
    ASSERT_TRUE(WaitUntilClosed(parameters)) << "Enter did not reach the dialog";

    ClickDraw();
    EXPECT_EQ(WaitForEgg({"--resolution", "150", "--radius", "40", "--alpha", "2.7182818"}), "");
}

// A dialog destroyed from outside is closed as from its title bar: the main window takes
// input again.
TEST_P(DialogsOnX, ADialogDestroyedFromOutsideNoLongerBlocksTheMainWindow) {
    ClickMenuItem(2);
    const XWindow equation = WaitForDialog("Choose Equasion");
    ASSERT_NE(equation, 0u);
    ClickControl(equation, IDD_EQUATION, IDC_EQUATION_SQUARES);
    tool_.DestroyWindow(equation);
    ASSERT_TRUE(WaitUntilClosed(equation));

    ClickDraw();
    EXPECT_EQ(WaitForEgg({"--equation", "squares"}), "") << "the main window stayed blocked";
}

INSTANTIATE_TEST_SUITE_P(Desktops, DialogsOnX, testing::Values(Desktop::kBare, Desktop::kOpenbox),
                         DesktopName);

}  // namespace
