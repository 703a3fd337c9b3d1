// What the dialog host does with the headless system's windows: the owner takes no input while
// the dialog runs over it, and takes it again after; the caption is the template's.
#include <gtest/gtest.h>

#include "platform/headless/system.h"
#include "platform/modal_dialog.h"
#include "res/program_resources.h"
#include "res/resource_ids.h"
#include "tests/dialogs/dialog_driver.h"

namespace {

TEST(ModalDialog, OwnerTakesNoInputWhileItRuns) {
    TestOwner owner;
    CModalDialog dialog(IDD_PARAMETERS, &owner);
    RunModal(dialog, {
                         [&] {
                             EXPECT_EQ(dialog.GetSafeHwnd()->owner, owner.GetSafeHwnd());
                             EXPECT_FALSE(headless::TakesInput(owner.GetSafeHwnd()));
                             EXPECT_TRUE(IsEnabled(dialog, IDC_RADIUS));
                         },
                         TypeInto(IDC_RADIUS, "7"),
                         PressKey(Key::kEscape),
                     });
    EXPECT_TRUE(headless::TakesInput(owner.GetSafeHwnd()));
}

TEST(ModalDialog, ShowsTheTemplatesCaption) {
    CModalDialog dialog(IDD_EQUATION, nullptr);
    RunModal(dialog, {
                         [&] {
                             EXPECT_EQ(dialog.GetSafeHwnd()->caption,
                                       FindDialogTemplate(ProgramDialogs(), IDD_EQUATION)->caption);
                         },
                         PressKey(Key::kEscape),
                     });
}

}  // namespace
