// The package named for a missing platform plugin is the one that installs it on this system.
#include "platform/qt/platform_plugins.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLibraryInfo>
#include <cstdio>
#include <string>

namespace {

// The package that owns a file, by dpkg's own record.
std::string OwningPackage(const std::string &path) {
    std::string command = "dpkg-query -S '" + path + "' 2>/dev/null";
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return "";
    }
    std::string out;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
        out += buffer;
    }
    pclose(pipe);
    const size_t colon = out.find(':');
    return colon == std::string::npos ? "" : out.substr(0, colon);
}

TEST(PlatformPluginPackage, NamesThePackageThatHoldsEachInstalledPlugin) {
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms");
    const QStringList files = platforms.entryList({"libq*.so"}, QDir::Files);
    ASSERT_FALSE(files.isEmpty()) << "no platform plugins in " << platforms.path().toStdString();
    for (const QString &file : files) {
        // libqwayland-generic.so is the plugin "wayland"; the others are named as their file.
        std::string plugin = file.mid(4, file.size() - 7).toStdString();
        if (plugin == "wayland-generic") {
            plugin = "wayland";
        }
        EXPECT_EQ(PlatformPluginPackage(plugin),
                  OwningPackage(platforms.filePath(file).toStdString()))
            << plugin;
    }
}

TEST(PlatformPluginPackage, NamesNoneForAPluginDebianDoesNotShip) {
    EXPECT_EQ(PlatformPluginPackage("no-such-platform"), "");
    EXPECT_EQ(PlatformPluginPackage(""), "");
}

}  // namespace
