/*
 * Turns the argument list into a filled RenderOptions or a one-line fault. ParseRenderOptions
 * builds a table whose readers write straight into the caller's options, and ParseCommandLine runs
 * it. Defaults come next and CheckCombination last, so that it judges the final outputs. On a
 * fault the options may already be partly changed.
 */
#include "tools/options.h"

#include <charconv>

#include "tools/settings_options.h"

namespace {

// A side of the client size: digits only, at most kMaxRenderSide.
bool ParseSide(std::string_view text, int32_t &side) {
    // std::from_chars would accept a leading minus, so "-5" has to be stopped here.
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return false;
    // Overflow comes back as an error, and the end check refuses trailing text such as "400px".
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), side);
    return error == std::errc() && end == text.data() + text.size() && side <= kMaxRenderSide;
}

// A flag option that sets *flag.
CommandOption Flag(const char *name, bool *flag) {
    // The assignment yields true, which also tells the parser that the option was read.
    return {name, nullptr, [flag](const std::string &) { return *flag = true; }};
}

// A value option that keeps a non-empty text.
CommandOption PathOption(const char *name, const char *expects, std::optional<std::string> *path) {
    return {name, expects, [path](const std::string &t) {
                *path = t;
                return !t.empty();
            }};
}

// The faults of options that each read well but do not fit together.
std::string CheckCombination(const RenderOptions &options) {
    // ParseSize lets 0 through, so "0x0" is accepted when only a trace or statistics are wanted.
    if (options.output && (options.size.width == 0 || options.size.height == 0))
        return "--size must be at least 1x1 to write a PNG";
    if (options.output == "-" && (options.trace == "-" || options.stats))
        return std::string("--output - and ") + (options.stats ? "--stats" : "--trace -") +
               " would both write to standard output";
    return {};
}

}  // namespace

bool ParseSizeArgument(const std::string &text, ClientSize &size) {
    const size_t x = text.find('x');
    if (x == std::string::npos)
        return false;
    // Both sides go into a temporary, so a bad text leaves the caller's size unchanged. "1x2x3"
    // splits at the first x and fails on "2x3".
    ClientSize read;
    const std::string_view whole = text;
    if (!ParseSide(whole.substr(0, x), read.width) || !ParseSide(whole.substr(x + 1), read.height))
        return false;
    size = read;
    return true;
}

std::string ParseRenderOptions(const std::vector<std::string> &arguments, RenderOptions &options) {
    std::vector<CommandOption> table = SettingsOptions(options.settings);
    table.insert(table.end(),
                 {
                     {"--size", "WxH with each side from 0 to 16384",
                      [&](const std::string &t) { return ParseSizeArgument(t, options.size); }},
                     PathOption("--output", "a file name or -", &options.output),
                     PathOption("--trace", "a file name or -", &options.trace),
                     Flag("--stats", &options.stats),
                     {"--threads", "a whole number from 1 to 256",
                      [&](const std::string &t) {
                          int32_t n = 0;
                          if (!ParseInt32Argument(t, n) || n < 1 || n > 256)
                              return false;
                          options.threads = n;
                          return true;
                      }},
                     Flag("--plain", &options.plain),
                     Flag("--help", &options.help),
                     Flag("-h", &options.help),
                     Flag("--version", &options.version),
                 });
    if (std::string fault = ParseCommandLine(arguments, table); !fault.empty())
        return fault;
    // Help and version return before the default output is set and before the combination check.
    if (options.help || options.version)
        return {};
    if (!options.output && !options.trace && !options.stats) {
        // Set before the check, so "--size 0x0" alone is refused while "--size 0x0 --stats"
        // passes.
        options.output = "egg.png";
        options.defaultOutput = true;
    }
    return CheckCombination(options);
}
