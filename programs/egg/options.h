// egg's command line: the five settings as egg-render takes them, --help and --version.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/settings.h"

// Reads the arguments after the program's name into settings. Returns nullopt to go on and
// open the window, or the exit code to end with at once: 0 after the help or the version,
// 2 after one line on stderr that names a fault and a line of hint, or that says the help or
// the version could not be written.
std::optional<int> ReadEggCommandLine(const std::vector<std::string> &arguments,
                                      EggSettingsRecord &settings);
