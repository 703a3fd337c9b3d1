// The keys and the context menu of the main window's picture: save it, copy it, copy the
// egg-render command that draws it; on the web page also copy the link that draws it.
#pragma once

#include <span>

#include "platform/client_commands.h"

std::span<const AcceleratorTemplate> PictureKeys();
std::span<const MenuItemTemplate> PictureMenu();
// The context menu on the web page: the same, and Copy Link.
std::span<const MenuItemTemplate> PagePictureMenu();
