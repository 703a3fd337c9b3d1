// Which Debian package holds each of Qt's platform plugins, for the message of a program that
// cannot start because one is missing.
#pragma once

#include <string>
#include <string_view>

// The package of the plugin of this name ("xcb", "wayland", ...); empty for one Debian does not
// ship.
std::string PlatformPluginPackage(std::string_view plugin);
