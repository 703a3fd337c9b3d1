// Names for the cases of parameterised tests, as CTest and --gtest_filter show them: the same
// on every run, and readable (`Suite/Test/MissingValue`), never a printed value.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

// A case named by its `name` field.
struct CaseName {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case> &info) const {
        return info.param.name;
    }
};

// A text made a name: letters and digits stay, every other character is spelt out
// ("1.5E+3" is "1Point5EPlus3"); the empty text is "Empty".
inline std::string NameFromText(std::string_view text) {
    static constexpr std::pair<char, const char *> kSpelt[] = {
        {' ', "Space"}, {'.', "Point"},     {'-', "Minus"},   {'+', "Plus"},
        {',', "Comma"}, {'#', "Hash"},      {'\t', "Tab"},    {'\n', "Newline"},
        {'\v', "Vtab"}, {'\f', "Formfeed"}, {'\r', "Return"}, {'_', "_"},
    };
    std::string name;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            name += c;
            continue;
        }
        bool spelt = false;
        for (const auto &[character, word] : kSpelt) {
            if (character == c) {
                name += word;
                spelt = true;
                break;
            }
        }
        if (!spelt) {
            char code[8];
            std::snprintf(code, sizeof code, "X%02X", byte);
            name += code;
        }
    }
    return name.empty() ? "Empty" : name;
}

// A number made a name, by its shortest text that tells it apart (12 digits, a sign for -0).
inline std::string NameFromNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.12g", value);
    return NameFromText(text);
}
