// The two dialogs of the real egg program on a real X server, used as a user would: opened
// from the menu bar, typed into and clicked with real input, and judged by the next "DRAW"
// against egg-render's picture for the settings the dialogs should have stored.
#include <gtest/gtest.h>

#include <algorithm>

#include "res/resource.h"
#include "res/resources.h"
#include "tests/e2e/egg_on_x.h"

namespace {

using namespace std::chrono_literals;

constexpr const char *kTitle = "Orbelin's Egg by Quellbrook";

class DialogsOnX : public EggOnX {
protected:
    XWindow WaitForDialog(const char *caption) {
        const std::optional<XWindow> found =
            tool_.FindWindow(std::string("^") + caption + "$", 10s);
        EXPECT_TRUE(found) << "no dialog \"" << caption << "\"";
        return found.value_or(0);
    }

    bool WaitUntilClosed(XWindow dialog) {
        return WaitUntil(10s, [&] { return x_.Grab(dialog).width() == 0; });
    }

    // Clicks the middle of a control, placed by its template: dialog units scale to the
    // dialog's pixels as its whole size does.
    void ClickControl(XWindow dialog, int templateId, int controlId) {
        const DialogTemplate &dialogTemplate = *FindDialogTemplate(ProgramDialogs(), templateId);
        const auto control =
            std::ranges::find(dialogTemplate.controls, controlId, &DialogControl::id);
        ASSERT_NE(control, dialogTemplate.controls.end());
        const std::optional<XGeometry> size = x_.Geometry(dialog);
        ASSERT_TRUE(size);
        const DialogRect &du = control->rect;
        tool_.Click(dialog, (2 * du.x + du.cx) * size->width / (2 * dialogTemplate.rect.cx),
                    (2 * du.y + du.cy) * size->height / (2 * dialogTemplate.rect.cy));
    }

    void Retype(XWindow dialog, int controlId, const std::string &text) {
        ClickControl(dialog, IDD_PARAMETERS, controlId);
        tool_.Key("ctrl+a");
        tool_.Type(text);
    }
};

TEST_F(DialogsOnX, ParametersThenEquationReachTheNextDraws) {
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

}  // namespace
