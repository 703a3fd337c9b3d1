// Menu templates as the program's resources hold them: named lists of top-level items, each a
// text, a command id and item flags, the last one flagged MF_END. No Qt here.
#pragma once

#include <span>

#include "platform/win_types.h"

struct MenuItemTemplate {
    WORD flags;
    WORD id;
    const char *text;
};

struct MenuTemplate {
    const char *name;
    std::span<const MenuItemTemplate> items;
};

// The template of that name, matched without regard to case; null when there is none.
const MenuTemplate *FindMenuTemplate(std::span<const MenuTemplate> menus, const char *name);

// The items up to and including the one flagged MF_END, or an empty span when the template
// has no such end or uses a flag the layer does not show (only plain items are supported).
std::span<const MenuItemTemplate> MenuItemsOf(const MenuTemplate &menu);
