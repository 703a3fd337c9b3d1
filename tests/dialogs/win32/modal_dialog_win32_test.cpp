// What the dialog host does with the system's own windows: the owner is disabled while the
// dialog runs, the way the dialog manager keeps input from it, and enabled again after; the
// caption is the template's.
#include <gtest/gtest.h>

#include "platform/modal_dialog.h"
#include "platform/win32/text.h"
#include "res/program_resources.h"
#include "res/resource_ids.h"
#include "tests/dialogs/dialog_driver.h"

namespace {

TEST(ModalDialog, OwnerTakesNoInputWhileItRuns) {
    TestOwner owner;
    CModalDialog dialog(IDD_PARAMETERS, &owner);
    RunModal(dialog, {
                         [&] {
                             EXPECT_EQ(GetWindow(dialog.GetSafeHwnd(), GW_OWNER),
                                       owner.GetSafeHwnd());
                             EXPECT_FALSE(IsWindowEnabled(owner.GetSafeHwnd()));
                             EXPECT_TRUE(IsEnabled(dialog, IDC_RADIUS));
                         },
                         TypeInto(IDC_RADIUS, "7"),
                         PressKey(Key::kEscape),
                     });
    EXPECT_TRUE(IsWindowEnabled(owner.GetSafeHwnd()));
}

TEST(ModalDialog, ShowsTheTemplatesCaption) {
    CModalDialog dialog(IDD_EQUATION, nullptr);
    RunModal(dialog, {
                         [&] {
                             wchar_t caption[64] = {};
                             GetWindowTextW(dialog.GetSafeHwnd(), caption, 64);
                             EXPECT_EQ(Utf8FromWide(caption),
                                       FindDialogTemplate(ProgramDialogs(), IDD_EQUATION)->caption);
                         },
                         PressKey(Key::kEscape),
                     });
}

}  // namespace
