// Messages that quote any bytes stay one line that a terminal shows as it stands: every control,
// line break and byte outside well-formed UTF-8 comes out as an escape, and the rest untouched.
#include "text/one_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    const char *what;
    std::string text;
    std::string line;
};

TEST(OneLine, EscapesWhatCouldBreakTheLineAndKeepsTheRest) {
    using namespace std::string_literals;
    const Case cases[] = {
        {"plain text and a backslash", "cannot write C:\\x.png: No", "cannot write C:\\x.png: No"},
        {"C0 controls", "a\nb\rc\td\x1b[2J\x01"s + '\0' + "e", "a\\nb\\rc\\td\\x1b[2J\\x01\\x00e"},
        {"DEL", "a\177b", "a\\x7fb"},
        {"C1 controls as characters", "\u0080a\u0085b\u009b2Jc\u009f",
         "\\u0080a\\u0085b\\u009b2Jc\\u009f"},
        {"the line and paragraph separators", "a\u2028b\u2029c", "a\\u2028b\\u2029c"},
        {"C1 controls as raw bytes", "a\2332J\205b", "a\\x9b2J\\x85b"},
        {"letters, signs and emoji beyond ASCII",
         "\u00e9\u00a0\u2027\u202a\uffff\U0001f95a\U0010ffff",
         "\u00e9\u00a0\u2027\u202a\uffff\U0001f95a\U0010ffff"},
        {"a stray continuation byte", "a\200b", "a\\x80b"},
        {"a sequence cut by the end", "a\xe2\x80", "a\\xe2\\x80"},
        {"a sequence cut by an ASCII byte", "\342\200a", "\\xe2\\x80a"},
        {"a sequence cut by another lead byte", "\xf0\x9f\xc3\xa9", "\\xf0\\x9f\u00e9"},
        {"overlong forms", "\xc0\xaf\xc1\xbf\xe0\x80\xaf\xf0\x80\x80\xaf",
         "\\xc0\\xaf\\xc1\\xbf\\xe0\\x80\\xaf\\xf0\\x80\\x80\\xaf"},
        {"an overlong C1 control", "\xe0\x82\x85", "\\xe0\\x82\\x85"},
        {"UTF-16 surrogates", "\xed\xa0\x80\xed\xbf\xbf", "\\xed\\xa0\\x80\\xed\\xbf\\xbf"},
        {"past U+10FFFF", "\xf4\x90\x80\x80\xf5\x80\x80\x80\xff\xfe",
         "\\xf4\\x90\\x80\\x80\\xf5\\x80\\x80\\x80\\xff\\xfe"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OneLine(c.text), c.line) << c.what;
}

// No byte alone is a character beyond ASCII, so each one comes out as printable ASCII.
TEST(OneLine, EveryByteValueAloneIsOneLineOfPrintableAscii) {
    for (int byte = 0; byte < 256; ++byte) {
        const std::string line = OneLine(std::string(1, char(byte)));
        for (const char c : line) {
            EXPECT_GE(static_cast<unsigned char>(c), 0x20) << byte;
            EXPECT_LT(static_cast<unsigned char>(c), 0x7f) << byte;
        }
    }
}

}  // namespace
