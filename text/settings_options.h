// The command-line options that set the five settings, which egg and egg-render share, and the
// reader both programs parse their command lines with.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/error_or.h"
#include "core/settings.h"

// One option: "--name VALUE" or "--name=VALUE", or a flag "--name" when it expects no value.
struct CommandOption {
    const char *name;
    const char *expects;  // what the value must be, for messages; null for a flag
    // Reads the value (a flag gets ""); false when the text is not what the option expects.
    std::function<bool(const std::string &)> read;
};

// --resolution, --radius, --alpha, --modulus and --equation, each writing its field of
// settings. Every value the field can hold is accepted, also those the Parameters dialog
// refuses.
std::vector<CommandOption> SettingsOptions(EggSettingsRecord &settings);

// The settings options as a usage line shows them, and their lines of help.
inline constexpr const char *kSettingsUsage =
    "[--resolution N] [--radius R] [--alpha A] [--modulus M] [--equation sine|squares]";
inline constexpr const char *kSettingsHelp =
    "  --resolution N   grid steps per angle (default 720)\n"
    "  --radius R       sphere radius (default 23)\n"
    "  --alpha A        factor of the equation (default 2.718281828)\n"
    "  --modulus M      a cell is red when its value is a multiple of M (default 2)\n"
    "  --equation E     sine: Alpha*(sin(x) + sin(y)), squares: Alpha*((x*x) + (y*y))\n";

// The lines of help of the options both programs take besides the settings.
inline constexpr const char *kHelpAndVersionHelp =
    "  -h, --help       print this help and exit, whatever else the line holds\n"
    "  --version        print the version and exit\n";

// Reads the arguments (those after the program's name) by the options, in order. The error is
// one line that names the fault.
ErrorOr<void> ParseCommandLine(const std::vector<std::string> &arguments,
                               const std::vector<CommandOption> &options);

// Whether any argument is --help or -h: asking for the help wins over every fault of the
// others, whose options the help explains.
bool AsksForHelp(const std::vector<std::string> &arguments);

// Writes out what the program printed on standard output. The error is the system's reason it
// could not be written (a full disk, a closed descriptor).
ErrorOr<void> FlushStandardOutput();

// The value rules, exposed for other options. Each returns false on a bad text and leaves
// value alone then. An integer is read as an integer field of the Parameters dialog reads it
// (whitespace around it allowed); a real must be, whole, the number that a real field reads.
bool ParseInt32Argument(const std::string &text, int32_t &value);
bool ParseRealArgument(const std::string &text, double &value);
