/*
 * Turns the arguments into filled settings, a help or version text, or an exit code. A request for
 * help is looked for first and skips the parsing, so a fault elsewhere in the arguments cannot
 * hide the help. Otherwise one table, made of the settings' options and the two added here, drives
 * the parse.
 */
#include "programs/egg/options.h"

#include <cstdio>
#include <string>

#include "os/console_text.h"
#include "text/help_text.h"
#include "text/settings_options.h"

namespace {

constexpr const char *kUsageStart = "usage: egg ";
constexpr const char *kUsageRest = "\n           [-h|--help] [--version]\n";
constexpr const char *kHelpIntro =
    "Opens Orbelin's egg in a window; DRAW paints it. The settings start from these values,\n"
    "and the Parameters and Equasion dialogs change them.\n\n";
constexpr const char *kHelpEnd =
    "\nIn the window, Ctrl+S saves the picture as a PNG or a GIF, Ctrl+C copies it, and a\n"
    "right-click on it opens a menu with both and \"Copy egg-render Command\". Closing the\n"
    "window ends the program, also during a draw.\n\n"
    "Exit status: 0 once the window is closed, 2 for a bad option, 255 when there is no\n"
    "display to show the window on, 3 when the window system fails the program.\n";

}  // namespace

std::optional<int> ReadEggCommandLine(const std::vector<std::string> &arguments,
                                      EggSettingsRecord &settings) {
    bool help = AsksForHelp(arguments);
    bool version = false;
    std::vector<CommandOption> options = SettingsOptions(settings);
    // These handlers set the locals above through references, so the table must not outlive this
    // call.
    options.push_back({"--help", nullptr, [&help](const std::string &) { return help = true; }});
    options.push_back(
        {"--version", nullptr, [&version](const std::string &) { return version = true; }});
    // Each text in one piece: a windowed program may show it in a message box of its own.
    if (ErrorOr<void> parsed = help ? ErrorOr<void>() : ParseCommandLine(arguments, options);
        parsed.is_error()) {
        WriteText(stderr, "egg: " + parsed.error().message() + "\nTry 'egg --help'.\n");
        return 2;
    }
    if (!help && !version)
        return std::nullopt;
    // With both --help and --version the help is shown: nothing was parsed, so version is still
    // false.
    if (help) {
        const std::string options = std::string(kSettingsHelp) + kHelpAndVersionHelp;
        // The same help in two layouts: the full usage with columns, and a short usage line with
        // the columns taken out.
        WriteText(stdout,
                  std::string(kUsageStart) + kSettingsUsage + kUsageRest + kHelpIntro + options +
                      kHelpEnd,
                  std::string(kUsageStart) + "[OPTION]...\n\n" + kHelpIntro +
                      HelpWithoutColumns(options) + kHelpEnd);
    } else
        WriteText(stdout, "egg " EGG_VERSION "\n");
    // Buffered text may fail to be written only at the flush, for example on a full disk, so exit
    // code 0 has to wait for it.
    if (ErrorOr<void> flushed = FlushStandardOutput(); flushed.is_error()) {
        WriteText(stderr, "egg: cannot write standard output: " + flushed.error().message() + "\n");
        return 2;
    }
    return 0;
}
