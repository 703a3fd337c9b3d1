// The keys and the context menu of the main window's picture: save it, copy it, copy the
// egg-render command that draws it.
#pragma once

#include <span>

#include "platform/client_commands.h"

std::span<const AcceleratorTemplate> PictureKeys();
std::span<const MenuItemTemplate> PictureMenu();
