/*
 * Linear searches over the program's menu tables: the first name that matches wins, and items are
 * checked one by one up to the end mark.
 */
#include "platform/menu_resource.h"

#include "platform/names.h"

const MenuTemplate *FindMenuTemplate(std::span<const MenuTemplate> menus, const char *name) {
    if (name == nullptr) {
        return nullptr;
    }
    for (const MenuTemplate &menu : menus) {
        if (SameName(menu.name, name)) {
            return &menu;
        }
    }
    return nullptr;
}

std::span<const MenuItemTemplate> MenuItemsOf(const MenuTemplate &menu) {
    for (size_t i = 0; i < menu.items.size(); ++i) {
        const WORD flags = menu.items[i].flags;
        // An unsupported item, even the last, rejects the whole menu: 0x0081 leaves 0x0001 here.
        if ((flags & ~MF_END) != 0 || menu.items[i].text == nullptr) {
            return {};
        }
        if ((flags & MF_END) != 0) {
            return menu.items.first(i + 1);
        }
    }
    return {};
}
