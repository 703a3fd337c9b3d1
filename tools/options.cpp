#include "tools/options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>

#include "dialogs/number_text.h"
#include "tools/frame_names.h"

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Non-negative decimal integer of at most max, digits only.
bool ParseBoundedDigits(const std::string &text, int64_t max, int64_t &value) {
    if (text.empty())
        return false;
    value = 0;
    for (char c : text) {
        if (!IsDigit(c))
            return false;
        value = value * 10 + (c - '0');
        if (value > max)
            return false;
    }
    return true;
}

// A plain value, or FROM:TO that sweeps the setting; both ends follow the plain value's rule.
template <typename T>
bool ParseSweepable(const std::string &text, bool (*parse)(const std::string &, T &), T &value,
                    std::optional<SweepRange> &sweep) {
    if (text.find(':') == std::string::npos) {
        sweep.reset();
        return parse(text, value);
    }
    std::string fromText, toText;
    T from{}, to{};
    if (!SplitSweepText(text, fromText, toText) || !parse(fromText, from) || !parse(toText, to))
        return false;
    value = from;
    sweep = SweepRange{double(from), double(to)};
    return true;
}

// The rules that tie the animation options together, checked once every option is read.
std::string CheckAnimationOptions(const RenderOptions &options) {
    if (options.frames == 0) {
        if (options.sweep.Any())
            return "FROM:TO sweeps a setting over frames; it needs --frames N";
        if (options.framesPerSecond)
            return "--fps sets the rate of an animation; it needs --frames N";
        return {};
    }
    if (options.trace)
        return "--trace records one picture; it cannot go with --frames";
    if (options.output && ClassifyAnimationName(*options.output) == AnimationName::kNeither)
        return "--output with --frames takes NAME.gif, or a name with one %d field such as "
               "egg-%03d.png, not '" +
               *options.output + "'";
    return {};
}

}  // namespace

bool ParseInt32Argument(const std::string &text, int32_t &value) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t magnitude = 0;
    const int64_t max = negative ? int64_t(1) << 31 : (int64_t(1) << 31) - 1;
    if (!ParseBoundedDigits(text.substr(i), max, magnitude))
        return false;
    value = int32_t(negative ? -magnitude : magnitude);
    return true;
}

bool ParseRealArgument(const std::string &text, double &value) {
    // The whole text must be one decimal number: sign, digits with an optional point (or a
    // point and digits), and an optional exponent. Its value is read as the dialog reads it.
    size_t i = 0;
    const size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    size_t digits = 0;
    while (i < n && IsDigit(text[i]))
        ++i, ++digits;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && IsDigit(text[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        size_t exponentDigits = 0;
        while (i < n && IsDigit(text[i]))
            ++i, ++exponentDigits;
        if (exponentDigits == 0)
            return false;
    }
    if (i != n)
        return false;
    value = ParseNumberText(text.c_str());
    return true;
}

bool ParseSizeArgument(const std::string &text, ClientSize &size) {
    const size_t x = text.find('x');
    if (x == std::string::npos)
        return false;
    int64_t width = 0;
    int64_t height = 0;
    if (!ParseBoundedDigits(text.substr(0, x), kMaxRenderSide, width) ||
        !ParseBoundedDigits(text.substr(x + 1), kMaxRenderSide, height)) {
        return false;
    }
    size = {int32_t(width), int32_t(height)};
    return true;
}

std::string ParseRenderOptions(int argc, char **argv, RenderOptions &options) {
    EggSettingsRecord &s = options.settings;
    // Options that take a value, with the rule that reads it.
    struct ValueOption {
        const char *name;
        const char *expects;
        std::function<bool(const std::string &)> read;
    };
    const ValueOption valueOptions[] = {
        {"--resolution", "a 32-bit integer, or FROM:TO of them",
         [&](auto &t) {
             return ParseSweepable(t, ParseInt32Argument, s.resolution, options.sweep.resolution);
         }},
        {"--modulus", "a 32-bit integer, or FROM:TO of them",
         [&](auto &t) {
             return ParseSweepable(t, ParseInt32Argument, s.modulus, options.sweep.modulus);
         }},
        {"--radius", "a decimal number, or FROM:TO of them",
         [&](auto &t) {
             return ParseSweepable(t, ParseRealArgument, s.radius, options.sweep.radius);
         }},
        {"--alpha", "a decimal number, or FROM:TO of them",
         [&](auto &t) {
             return ParseSweepable(t, ParseRealArgument, s.alpha, options.sweep.alpha);
         }},
        {"--equation", "sine or squares",
         [&](auto &t) {
             if (t == "sine")
                 s.equation = EQUATION_SINE;
             else if (t == "squares")
                 s.equation = EQUATION_SQUARES;
             else
                 return false;
             return true;
         }},
        {"--size", "WxH with each side from 0 to 16384",
         [&](auto &t) { return ParseSizeArgument(t, options.size); }},
        {"--threads", "a whole number from 1 to 256",
         [&](auto &t) {
             int32_t n = 0;
             if (!ParseInt32Argument(t, n) || n < 1 || n > 256)
                 return false;
             options.threads = n;
             return true;
         }},
        {"--frames", "a whole number of frames from 1 to 2147483647",
         [&](auto &t) { return ParseInt32Argument(t, options.frames) && options.frames >= 1; }},
        {"--fps", "a frame rate from 0.01 to 50",
         [&](auto &t) {
             double fps = 0.0;
             if (!ParseRealArgument(t, fps) || !(fps >= 0.01 && fps <= 50.0))
                 return false;
             options.framesPerSecond = fps;
             return true;
         }},
        {"--output", "a file name",
         [&](auto &t) {
             options.output = t;
             return !t.empty();
         }},
        {"--trace", "a file name or -",
         [&](auto &t) {
             options.trace = t;
             return !t.empty();
         }},
    };

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            continue;
        }
        if (arg == "--stats") {
            options.stats = true;
            continue;
        }
        if (arg == "--plain") {
            options.plain = true;
            continue;
        }
        std::string value;
        bool inlineValue = false;
        if (const size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
            inlineValue = true;
        }
        const ValueOption *option = nullptr;
        for (const ValueOption &candidate : valueOptions) {
            if (arg == candidate.name)
                option = &candidate;
        }
        if (option == nullptr) {
            return "unknown option '" + arg + "'";
        }
        if (!inlineValue) {
            if (i + 1 >= argc) {
                return std::string(option->name) + " needs a value: " + option->expects;
            }
            value = argv[++i];
        }
        if (value.find(':') != std::string::npos &&
            (arg == "--equation" || arg == "--size" || arg == "--threads")) {
            return arg +
                   " cannot sweep: only --resolution, --radius, --alpha and --modulus take FROM:TO";
        }
        if (!option->read(value)) {
            return std::string(option->name) + " takes " + option->expects + ", not '" + value +
                   "'";
        }
    }
    return CheckAnimationOptions(options);
}
