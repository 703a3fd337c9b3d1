/*
 * Keeps the picture's keys and context menus as constant tables, handed out as spans that stay
 * valid for the whole run.
 */
#include "res/picture_commands.h"

#include <array>

#include "res/resource_ids.h"

namespace {

constexpr std::array<AcceleratorTemplate, 2> pictureKeys{{
    {"Ctrl+S", IDM_SAVE_PICTURE},
    {"Ctrl+C", IDM_COPY_PICTURE},
}};

constexpr std::array<MenuItemTemplate, 3> pictureMenu{{
    {0, IDM_SAVE_PICTURE, "Save Picture As..."},
    {0, IDM_COPY_PICTURE, "Copy Picture"},
    {MF_END, IDM_COPY_COMMAND, "Copy egg-render Command"},
}};

// MF_END marks the last item, so the third is rebuilt without it; a copy of pictureMenu[2] would
// end the menu before Copy Link.
constexpr std::array<MenuItemTemplate, 4> pagePictureMenu{{
    pictureMenu[0],
    pictureMenu[1],
    {0, IDM_COPY_COMMAND, pictureMenu[2].text},
    {MF_END, IDM_COPY_LINK, "Copy Link"},
}};

}  // namespace

std::span<const AcceleratorTemplate> PictureKeys() {
    return pictureKeys;
}

std::span<const MenuItemTemplate> PictureMenu() {
    return pictureMenu;
}

std::span<const MenuItemTemplate> PagePictureMenu() {
    return pagePictureMenu;
}
