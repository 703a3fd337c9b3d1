// The main menu: three commands on the menu bar itself, no pop-ups, separators or mnemonics.
#include <array>

#include "res/program_resources.h"

#include "res/resource_ids.h"

namespace {

constexpr std::array<MenuItemTemplate, 3> mainMenuItems{{
    {0, IDM_DRAW, "DRAW"},
    {0, IDM_PARAMETERS, "Parameters"},
    {MF_END, IDM_EQUATION, "Equasion"},
}};

constexpr std::array<MenuTemplate, 1> menus{{{"MAINMENU", mainMenuItems}}};

}  // namespace

std::span<const MenuTemplate> ProgramMenus() {
    return menus;
}
