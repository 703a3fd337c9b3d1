// The program's resources as the window layer takes them: the main menu and the two dialog
// templates, handed over as one table when the application starts.
#pragma once

#include <span>

#include "platform/resource_table.h"

std::span<const MenuTemplate> ProgramMenus();
std::span<const DialogTemplate> ProgramDialogs();

inline ResourceTable ProgramResources() {
    return {ProgramMenus(), ProgramDialogs()};
}
