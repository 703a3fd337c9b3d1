// The key texts of accelerator tables, which every backend reads through the same code.
#include <gtest/gtest.h>

#include <optional>

#include "platform/key_text.h"
#include "tests/support/case_name.h"

namespace {

// Runs a table of key texts through ReadKeyText and compares the chord field by field. A row
// either gives the chord expected or says that the text must be refused, in which case the test
// stops once it has seen that no chord came back. A key is either a character or a function
// number, and the other field is 0.
struct KeyCase {
    const char *text;
    bool read;
    bool ctrl;
    bool shift;
    bool alt;
    char character;
    int function;
};

void PrintTo(const KeyCase &c, std::ostream *out) {
    *out << '"' << c.text << '"';
}

// The zeros only fill the row; they are not compared when the text is refused.
KeyCase Unread(const char *text) {
    return {text, false, false, false, false, 0, 0};
}

class KeyText : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyText, ReadsModifiersBeforeOneKeyAndNothingElse) {
    const KeyCase &c = GetParam();
    const std::optional<KeyChord> chord = ReadKeyText(c.text);
    ASSERT_EQ(chord.has_value(), c.read);
    if (!c.read) {
        return;
    }
    EXPECT_EQ(chord->ctrl, c.ctrl);
    EXPECT_EQ(chord->shift, c.shift);
    EXPECT_EQ(chord->alt, c.alt);
    EXPECT_EQ(chord->character, c.character);
    EXPECT_EQ(chord->function, c.function);
}

// F1 and F24 are the ends of the range, with F0 and F25 just outside it. Letters come out in upper
// case: "ctrl+c" gives 'C'.
INSTANTIATE_TEST_SUITE_P(
    Texts, KeyText,
    testing::Values(KeyCase{"Ctrl+S", true, true, false, false, 'S', 0},
                    KeyCase{"ctrl+c", true, true, false, false, 'C', 0},
                    KeyCase{"Ctrl+Shift+Alt+7", true, true, true, true, '7', 0},
                    KeyCase{"F1", true, false, false, false, 0, 1},
                    KeyCase{"Shift+F24", true, false, true, false, 0, 24}, Unread("F25"),
                    Unread("F0"), Unread("Meta+S"), Unread("Ctrl+"), Unread("Ctrl++"), Unread(""),
                    Unread("Ctrl+SS"), Unread("Ctrl+-")),
    [](const testing::TestParamInfo<KeyCase> &info) { return NameFromText(info.param.text); });

}  // namespace
