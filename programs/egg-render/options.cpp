/*
 * Turns egg-render's arguments into a RenderOptions, or into an error that says what was refused.
 * ParseRenderOptions builds a table of options whose readers write straight into the caller's
 * record, and AddSweeps then wraps some of those readers to accept or refuse FROM:TO.
 * ParseCommandLine works from the finished table, and only afterwards does CheckCombination judge
 * the options together, since that needs all their values. The readers hold references and
 * pointers into the record, so it must outlive the table.
 */
#include "programs/egg-render/options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iterator>
#include <string_view>

#include "text/settings_options.h"

namespace {

// A side of the client size: digits only, at most kMaxRenderSide.
bool ParseSide(std::string_view text, int32_t &side) {
    // The empty test must come first, as front() needs a character. The digit test turns away
    // "-5", which from_chars would read as a signed number.
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), side);
    // Comparing the end refuses trailing text: "400px" stops at the p. By then side already holds
    // 400, so callers must not use it after a false return.
    return error == std::errc() && end == text.data() + text.size() && side <= kMaxRenderSide;
}

// A flag option that sets *flag.
CommandOption Flag(const char *name, bool *flag) {
    // The assignment yields true, which also serves as the reader's answer that the option was
    // accepted.
    return {name, nullptr, [flag](const std::string &) { return *flag = true; }};
}

// A value option that keeps a non-empty text.
CommandOption PathOption(const char *name, const char *expects, std::optional<std::string> *path) {
    return {name, expects, [path](const std::string &t) {
                *path = t;
                return !t.empty();
            }};
}

// Options whose FROM:TO gets a message of its own. --output and --trace must stay out of this
// list, because a colon can be part of a file name.
const char *const kUnsweepable[] = {"--equation", "--size", "--threads"};

// Lets the sweepable options take FROM:TO, and has the others note a FROM:TO in *refused, so
// that the fault can name what is wrong with it.
void AddSweeps(std::vector<CommandOption> &table, RenderOptions &options, std::string *refused) {
    for (CommandOption &option : table) {
        const std::string name = option.name;
        for (const SweepableSetting &s : kSweepableSettings) {
            if (name != std::string("--") + s.name)
                continue;
            option.expects = s.integer ? "a 32-bit integer, or FROM:TO of them"
                                       : "a decimal number, or FROM:TO of them";
            // Each end is read by the option's own rule, into the setting, and taken from there.
            option.read = [read = option.read, &options, &s](const std::string &t) {
                std::optional<SweepRange> &range = options.sweep.*s.range;
                if (t.find(':') == std::string::npos) {
                    // A plain value drops an earlier range: if 1:5 is followed by 3 for the same
                    // setting, it stays at 3 in all frames.
                    range.reset();
                    return read(t);
                }
                std::string from, to;
                // TO is read first so that the setting ends up at FROM. For 10:20 the setting
                // becomes 20, end keeps 20, then the setting becomes 10 and the range is 10 to 20.
                // A double holds every 32-bit integer exactly, so integer settings lose nothing.
                if (!SplitSweepText(t, from, to) || !read(to))
                    return false;
                const double end = s.get(options.settings);
                if (!read(from))
                    return false;
                range = SweepRange{s.get(options.settings), end};
                return true;
            };
        }
        for (const char *unsweepable : kUnsweepable) {
            if (name != unsweepable)
                continue;
            // The capture copies the old reader before the assignment replaces it, so the wrapper
            // calls the option's own rule and not itself.
            option.read = [read = option.read, refused, name](const std::string &t) {
                if (t.find(':') != std::string::npos) {
                    *refused = name;
                    return false;
                }
                return read(t);
            };
        }
    }
}

// The rules that tie the animation options together.
ErrorOr<void> CheckAnimation(RenderOptions &options) {
    if (options.frames == 0) {
        if (options.sweep.Any())
            return Error("FROM:TO sweeps a setting over frames; it needs --frames N");
        // The rate is an optional, so giving --fps at all is noticed here, whatever its value.
        if (options.framesPerSecond)
            return Error("--fps sets the rate of an animation; it needs --frames N");
        return {};
    }
    if (options.trace)
        return Error("--trace records one picture; it cannot go with --frames");
    if (options.output)
        options.format = TRY(AnimationFormatOf(*options.output));
    return {};
}

// The faults of options that each read well but do not fit together.
ErrorOr<void> CheckCombination(RenderOptions &options) {
    // The animation rules go first, so --fps without --frames is reported before any fault in the
    // output's name.
    TRY(CheckAnimation(options));
    if (options.output && options.frames == 0)
        options.format = TRY(StillFormatOf(*options.output));
    // A side of 0 is allowed for a trace or statistics alone. --size 0x5 with --stats passes, but
    // by itself it is refused, because egg.png has become the output by then.
    if (options.output && (options.size.width == 0 || options.size.height == 0))
        return Error("--size must be at least 1x1 to write a picture");
    return {};
}

}  // namespace

// Splits at the first x, so "1x2x3" leaves "2x3" as the height, which ParseSide refuses.
bool ParseSizeArgument(const std::string &text, ClientSize &size) {
    const size_t x = text.find('x');
    if (x == std::string::npos)
        return false;
    // Both sides are read into a scratch value, so a good width followed by a bad height leaves
    // the caller's size as it was.
    ClientSize read;
    const std::string_view whole = text;
    if (!ParseSide(whole.substr(0, x), read.width) || !ParseSide(whole.substr(x + 1), read.height))
        return false;
    size = read;
    return true;
}

ErrorOr<void> ParseRenderOptions(const std::vector<std::string> &arguments,
                                 RenderOptions &options) {
    // When help is asked for, no other argument is read, so a bad value beside it causes no error.
    if (AsksForHelp(arguments)) {
        options.help = true;
        return {};
    }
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
                     Flag("--full-walk", &options.fullWalk),
                     {"--frames", "a whole number of frames from 1 to 2147483647",
                      [&](const std::string &t) {
                          int32_t n = 0;
                          if (!ParseInt32Argument(t, n) || n < 1)
                              return false;
                          options.frames = n;
                          return true;
                      }},
                     {"--fps", "a frame rate from 0.01 to 50",
                      [&](const std::string &t) {
                          double fps = 0.0;
                          // The range test is written as a negation so that NaN, for which both
                          // comparisons are false, is refused too.
                          if (!ParseRealArgument(t, fps) || !(fps >= 0.01 && fps <= 50.0))
                              return false;
                          options.framesPerSecond = fps;
                          return true;
                      }},
                     Flag("--help", &options.help),
                     Flag("--version", &options.version),
                 });
    std::string refusedSweep;
    // Runs once the table is complete, since it can wrap only the readers already there, --size
    // and --threads among them.
    AddSweeps(table, options, &refusedSweep);
    if (ErrorOr<void> parsed = ParseCommandLine(arguments, table); parsed.is_error()) {
        // Only a wrapped reader that met a colon fills this name, so --size 1:2 gets this message
        // in place of the parser's own.
        if (!refusedSweep.empty())
            return Error(refusedSweep +
                         " cannot sweep: only --resolution, --radius, --alpha and "
                         "--modulus take FROM:TO");
        return parsed;
    }
    if (options.help || options.version)
        return {};
    // The default name is set before the combination check, which picks the format from it and
    // applies the size rule to it as to a name the user gave.
    if (!options.output && !options.trace && !options.stats) {
        options.output = options.frames > 0 ? "egg.gif" : "egg.png";
        options.defaultOutput = true;
    }
    return CheckCombination(options);
}
