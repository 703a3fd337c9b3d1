/*
 * Turns command-line arguments into calls on a table of options, each of which checks its text and
 * stores the result straight into a settings record. SettingsOptions builds the table, and
 * ParseCommandLine looks each argument up in it and hands the value to the matching reader.
 * Parsing stops at the first fault, and fields written before it keep their new values.
 */
#include "text/settings_options.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "text/int_field.h"
#include "text/number_text.h"

namespace {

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

bool ParseInt32Argument(const std::string &text, int32_t &value) {
    const std::optional<int32_t> read = ReadIntegerField(text.c_str());
    if (read)
        value = *read;
    return read.has_value();
}

bool ParseRealArgument(const std::string &text, double &value) {
    // The whole text must be the number the dialog would read from it, nothing before or after.
    if (text.empty() || std::strchr(" \t\n\v\f\r", text.front()) != nullptr ||
        NumberTextLength(text.c_str()) != text.size()) {
        return false;
    }
    value = ParseNumberText(text.c_str());
    return true;
}

// The readers hold a reference to s, so the record must outlive the returned table.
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

ErrorOr<void> ParseCommandLine(const std::vector<std::string> &arguments,
                               const std::vector<CommandOption> &options) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        std::string value;
        bool inlineValue = false;
        // Only the first '=' splits, so "--equation=a=b" gives the value "a=b". The flag
        // inlineValue tells "--name=" with an empty value from a bare "--name".
        if (const size_t eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            inlineValue = true;
        }
        const CommandOption *option = FindOption(options, name);
        if (option == nullptr)
            return Error("unknown option '" + name + "'");
        if (option->expects == nullptr) {
            if (inlineValue)
                return Error(name + " takes no value");
        } else if (!inlineValue) {
            if (i + 1 >= arguments.size())
                return Error(name + " needs a value: " + option->expects);
            // The next argument is taken whatever it looks like, so "--alpha -1" works and
            // "--radius --alpha" fails as a bad radius.
            value = arguments[++i];
        }
        if (!option->read(value)) {
            return Error(name + " takes " + option->expects + ", not '" + value + "'");
        }
    }
    return {};
}

// Looks at values as well as names, so "--radius -h" also counts as asking.
bool AsksForHelp(const std::vector<std::string> &arguments) {
    for (const std::string &argument : arguments) {
        if (argument == "--help" || argument == "-h")
            return true;
    }
    return false;
}

ErrorOr<void> FlushStandardOutput() {
    // The stream's error flag also catches a write that failed before this flush.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return Error(std::strerror(errno));
    return {};
}
