// The resources a program hands to the window layer at start: its menus and dialog templates.
// Frame windows load their menus and modal dialogs their templates from the table in force.
#pragma once

#include <span>

#include "platform/dialog_resource.h"
#include "platform/menu_resource.h"

struct ResourceTable {
    std::span<const MenuTemplate> menus;
    std::span<const DialogTemplate> dialogs;
};

// The table windows and dialogs are built from; empty until a program sets one.
const ResourceTable &AfxGetResources();
// Puts the program's table in force. The table's data must live for the rest of the run.
void AfxSetResources(const ResourceTable &resources);
