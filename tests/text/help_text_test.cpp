// The help as a message box shows it: no column survives a proportional font, so none is kept.
#include "text/help_text.h"

#include <gtest/gtest.h>

#include <string>

#include "text/settings_options.h"

namespace {

TEST(HelpWithoutColumns, MakesEachOptionOneLineOfItsOwn) {
    struct Case {
        const char *help;
        const char *shown;
    };
    const Case cases[] = {
        {"  --size WxH       client size\n", "--size WxH: client size\n"},
        // The lines that go on with an option's text join it.
        {"  --full-walk      visit every cell,\n                   even so\n  --plain  one\n",
         "--full-walk: visit every cell, even so\n--plain: one\n"},
        // A lone option, and the lines around the options, stay as they are.
        {"usage: x [--a]\n           [--b]\n\n  --a\n\nSee more.\n",
         "usage: x [--a]\n           [--b]\n\n--a\n\nSee more.\n"},
        {"  -h, --help       print this help\n", "-h, --help: print this help\n"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HelpWithoutColumns(c.help), c.shown) << c.help;
}

// The programs' own option lines lose every run of blanks that lined them up.
TEST(HelpWithoutColumns, LeavesNoColumnInTheSettingsHelp) {
    const std::string shown = HelpWithoutColumns(std::string(kSettingsHelp) + kHelpAndVersionHelp);
    EXPECT_EQ(shown.find("  "), std::string::npos) << shown;
    EXPECT_NE(shown.find("--resolution N: grid steps per angle (default 720)\n"), std::string::npos)
        << shown;
}

}  // namespace
