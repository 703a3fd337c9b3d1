/*
 * Finds a plugin's package by a linear search of a fixed table and returns a copy of the name, or
 * an empty string when no entry matches.
 */
#include "platform/qt/platform_plugins.h"

#include <array>
#include <utility>

std::string PlatformPluginPackage(std::string_view plugin) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kPackages{{
        {"wayland", "qt6-wayland"},
        {"wayland-egl", "qt6-wayland"},
        {"xcb", "libqt6gui6"},
        {"offscreen", "libqt6gui6"},
        {"minimal", "libqt6gui6"},
        {"linuxfb", "libqt6gui6"},
        {"vkkhrdisplay", "libqt6gui6"},
        {"eglfs", "libqt6opengl6"},
        {"minimalegl", "libqt6opengl6"},
        {"vnc", "qt6-qpa-plugins"},
    }};
    for (const auto &[name, package] : kPackages) {
        // The whole name must match, case included, so "wayland-egl" needs its own entry beside
        // "wayland".
        if (name == plugin) {
            return std::string(package);
        }
    }
    return "";
}
