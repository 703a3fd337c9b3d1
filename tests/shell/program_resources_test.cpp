// The program's resources as the platform finds them: the menu under the name the main
// window asks for, and both dialog templates under their ids.
#include <gtest/gtest.h>

#include "res/program_resources.h"
#include "res/resource_ids.h"

namespace {

TEST(ProgramResources, MainMenuIsFoundUnderTheNameTheProgramUses) {
    const MenuTemplate *menu = FindMenuTemplate(ProgramMenus(), "MainMenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(MenuItemsOf(*menu).size(), menu->items.size());
}

TEST(ProgramResources, TheApplicationPutsBothDialogTemplatesInForce) {
    for (const int id : {IDD_PARAMETERS, IDD_EQUATION}) {
        const DialogTemplate *dialog = FindDialogTemplate(AfxGetResources().dialogs, id);
        ASSERT_NE(dialog, nullptr) << id;
        EXPECT_EQ(dialog->id, id);
    }
    EXPECT_EQ(FindMenuTemplate(AfxGetResources().menus, "MainMenu"),
              FindMenuTemplate(ProgramMenus(), "MainMenu"));
}

}  // namespace
