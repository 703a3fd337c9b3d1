#include "res/picture_commands.h"

#include <array>

#include "res/resource.h"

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

}  // namespace

std::span<const AcceleratorTemplate> PictureKeys() {
    return pictureKeys;
}

std::span<const MenuItemTemplate> PictureMenu() {
    return pictureMenu;
}
