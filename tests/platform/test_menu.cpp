// The resources the window tests run with: one menu of three plain items, under the name the
// tests ask for. In force from static initialisation on, before any test creates a window.
#include "platform/resource_table.h"

namespace {

constexpr MenuItemTemplate kMenuItems[] = {
    {0, 200, "One"},
    {0, 300, "Two"},
    {MF_END, 400, "Three"},
};
constexpr MenuTemplate kMenus[] = {{"MAINMENU", kMenuItems}};

const bool inForce = (AfxSetResources({kMenus, {}}), true);

}  // namespace
