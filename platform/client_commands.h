// Commands a frame window offers besides its menu bar: keys from an accelerator table, and a
// context menu that a right-click on the client area opens. Both send WM_COMMAND as the menu
// bar does, so the window's command map handles them; neither acts while a modal dialog runs
// over the window.
#pragma once

#include <span>

#include "platform/menu_resource.h"
#include "platform/win_types.h"

class CWnd;

// One key of an accelerator table: the key in the portable text of a key sequence ("Ctrl+S")
// and the command it sends.
struct AcceleratorTemplate {
    const char *keys;
    WORD id;
};

// Binds the keys to the frame window and makes the items its client area's context menu,
// each item showing the key the table gives its command. Replaces what an earlier call set.
// Returns FALSE, changing nothing, when the window is not a frame window.
BOOL SetClientCommands(CWnd &frame, std::span<const AcceleratorTemplate> keys,
                       std::span<const MenuItemTemplate> contextMenu);
