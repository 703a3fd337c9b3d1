/*
 * Goes through the help line by line, folding indented lines into the option entry above them
 * until a blank or unindented line closes that entry.
 */
#include "text/help_text.h"

#include <vector>

namespace {

constexpr std::string_view kBlanks = " ";

std::string_view Trimmed(std::string_view line) {
    const size_t start = line.find_first_not_of(kBlanks);
    return start == std::string_view::npos ? std::string_view() : line.substr(start);
}

}  // namespace

std::string HelpWithoutColumns(std::string_view help) {
    std::vector<std::string> lines;
    bool inOption = false;  // whether the last line was an option's, which indented lines go on
    while (!help.empty()) {
        const size_t end = help.find('\n');
        const std::string_view line = help.substr(0, end);
        // A newline at the very end leaves nothing to read, so it adds no empty last line.
        help = end == std::string_view::npos ? std::string_view() : help.substr(end + 1);
        const size_t indent = line.find_first_not_of(kBlanks);
        if (indent != std::string_view::npos && indent > 0 && line[indent] == '-') {
            // The option, then the run of blanks that lines its text up, then the text.
            std::string_view rest = line.substr(indent);
            // Two spaces mark the column gap, so a single one inside the option survives: "
            // --size WxH   Sets it" becomes "--size WxH: Sets it". With no gap the whole rest is
            // kept, without a colon.
            const size_t gap = rest.find("  ");
            std::string joined(rest.substr(0, gap));
            if (gap != std::string_view::npos)
                joined += ": " + std::string(Trimmed(rest.substr(gap)));
            lines.push_back(joined);
            inOption = true;
        } else if (inOption && indent != std::string_view::npos && indent > 0) {
            // inOption is set only after a push, so lines is not empty here.
            lines.back() += " " + std::string(Trimmed(line));
        } else {
            lines.emplace_back(line);
            inOption = false;
        }
    }
    std::string text;
    for (const std::string &line : lines)
        text += line + "\n";
    return text;
}
