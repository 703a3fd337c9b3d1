/*
 * Reads command lines against a table of options. ParseCommandLine finds each name in the table,
 * settles where its value comes from and passes the text to the option's reader, stopping at the
 * first fault. SettingsOptions supplies the readers for the egg's settings, built on the two
 * strict number parsers. Options take effect as they are read, so a repeated one overrides the
 * earlier, and those before a fault stay applied.
 */
#include "tools/settings_options.h"

#include "dialogs/number_text.h"

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The option of that name, or null.
const CommandOption *FindOption(const std::vector<CommandOption> &options,
                                const std::string &name) {
    for (const CommandOption &option : options) {
        if (name == option.name)
            return &option;
    }
    return nullptr;
}

}  // namespace

// On failure value is left untouched.
bool ParseInt32Argument(const std::string &text, int32_t &value) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Refuses an empty text and a lone sign.
    if (i == text.size())
        return false;
    // The negative side reaches one further: "-2147483648" is accepted, "2147483648" is not.
    const int64_t max = negative ? int64_t(1) << 31 : (int64_t(1) << 31) - 1;
    int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        if (!IsDigit(text[i]))
            return false;
        magnitude = magnitude * 10 + (text[i] - '0');
        // Checking after each digit keeps magnitude below 22 billion, so no length of text can
        // overflow 64 bits.
        if (magnitude > max)
            return false;
    }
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
    // Counts digits on both sides of the point, so "5." and ".5" pass but "." does not.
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
        // "1e" and "1e+" are refused.
        if (exponentDigits == 0)
            return false;
    }
    // Anything left over is a fault, as in "1.5x" or "0x10".
    if (i != n)
        return false;
    value = ParseNumberText(text.c_str());
    return true;
}

// The readers hold a reference to s, which must outlive the returned table.
std::vector<CommandOption> SettingsOptions(EggSettingsRecord &s) {
    return {
        {"--resolution", "a 32-bit integer",
         [&s](const std::string &t) { return ParseInt32Argument(t, s.resolution); }},
        {"--radius", "a decimal number",
         [&s](const std::string &t) { return ParseRealArgument(t, s.radius); }},
        {"--alpha", "a decimal number",
         [&s](const std::string &t) { return ParseRealArgument(t, s.alpha); }},
        {"--modulus", "a 32-bit integer",
         [&s](const std::string &t) { return ParseInt32Argument(t, s.modulus); }},
        {"--equation", "sine or squares",
         [&s](const std::string &t) {
             if (t != "sine" && t != "squares")
                 return false;
             s.equation = t == "sine" ? EQUATION_SINE : EQUATION_SQUARES;
             return true;
         }},
    };
}

std::string ParseCommandLine(int argc, char **argv, const std::vector<CommandOption> &options) {
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        std::string value;
        bool inlineValue = false;
        // Splits at the first '=', so a value may itself contain one. Names with a single dash are
        // not split: "-h=1" is looked up whole.
        if (const size_t eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            inlineValue = true;
        }
        const CommandOption *option = FindOption(options, name);
        if (option == nullptr)
            return "unknown option '" + name + "'";
        // A null expects marks a flag. Even "--stats=" is refused, since inlineValue records the
        // '=' and not the length of the value.
        if (option->expects == nullptr) {
            if (inlineValue)
                return name + " takes no value";
        } else if (!inlineValue) {
            if (i + 1 >= argc)
                return name + " needs a value: " + option->expects;
            // The next argument is taken whatever it looks like, so "--alpha -0.5" works.
            value = argv[++i];
        }
        // Flags are read too, with an empty text. Their readers must return true, because the
        // message below needs a non-null expects.
        if (!option->read(value)) {
            return name + " takes " + option->expects + ", not '" + value + "'";
        }
    }
    return {};
}
