// What the dialog host does with the system's own windows, as the driver sees them: the owner
// takes no input while the dialog runs over it and takes it again after; the caption is the
// template's. (Qt's driver has a test of its own, which clicks the owner through the system.)
#include <gtest/gtest.h>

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
                             EXPECT_TRUE(IsShownOver(dialog, owner));
                             EXPECT_FALSE(TakesInput(owner));
                             EXPECT_TRUE(IsEnabled(dialog, IDC_RADIUS));
                         },
                         TypeInto(IDC_RADIUS, "7"),
                         PressKey(Key::kEscape),
                     });
    EXPECT_TRUE(TakesInput(owner));
}

TEST(ModalDialog, ShowsTheTemplatesCaption) {
    CModalDialog dialog(IDD_EQUATION, nullptr);
    RunModal(dialog, {
                         [&] {
                             EXPECT_EQ(ShownCaption(dialog),
                                       FindDialogTemplate(ProgramDialogs(), IDD_EQUATION)->caption);
                         },
                         PressKey(Key::kEscape),
                     });
}

}  // namespace
