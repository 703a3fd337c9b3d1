// Window classes and menu templates: registration once per set of attributes, names found
// without regard to case, and which templates make a usable menu.
#include <gtest/gtest.h>

#include <array>
#include <regex>
#include <string>

#include "platform/gdi.h"
#include "platform/menu_resource.h"
#include "platform/window_class.h"
#include "tests/support/case_name.h"

namespace {

TEST(WindowClass, SameAttributesGiveTheSameRegisteredName) {
    const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    const auto black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    const char *first = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, arrow, black, nullptr);
    // A copy of the text, as the returned pointer leads to storage the test does not own; it
    // reveals a later registration that overwrites the name.
    const std::string kept = first;
    const char *again = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, arrow, black, nullptr);
    const char *other = AfxRegisterWndClass(CS_HREDRAW, arrow, black, nullptr);

    // On char pointers EXPECT_EQ compares addresses, so this demands the very same stored name and
    // not just equal text.
    EXPECT_EQ(first, again);
    EXPECT_EQ(std::string(first), kept) << "a later registration must not change the name";
    EXPECT_NE(std::string(other), kept);
    // The style is CS_VREDRAW (1) plus CS_HREDRAW (2), hence 3, and the null icon gives the final
    // 0. The cursor and brush are handles whose values the test does not fix, so any lower-case
    // hex passes.
    EXPECT_TRUE(std::regex_match(kept, std::regex("Afx:3:[0-9a-f]+:[0-9a-f]+:0")));

    const WindowClass *found = FindWindowClass(kept.c_str());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->style, CS_HREDRAW | CS_VREDRAW);
    EXPECT_EQ(found->cursor, arrow);
    EXPECT_EQ(found->background, black);
}

TEST(WindowClass, NamesAreFoundWithoutRegardToCase) {
    const std::string name = AfxRegisterWndClass(CS_VREDRAW);
    std::string upper = name;
    for (char &c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    // Compares pointers: both spellings must lead to the same registered entry.
    EXPECT_EQ(FindWindowClass(upper.c_str()), FindWindowClass(name.c_str()));
    EXPECT_EQ(FindWindowClass("Afx:no:such:class:0"), nullptr);
    EXPECT_EQ(FindWindowClass(nullptr), nullptr);
}

constexpr std::array<MenuItemTemplate, 2> plainItems{{{0, 10, "One"}, {MF_END, 20, "Two"}}};
// The third item stands after MF_END and must be dropped, which leaves 2 usable items of 3.
constexpr std::array<MenuItemTemplate, 3> endInTheMiddle{
    {{0, 10, "One"}, {MF_END, 20, "Two"}, {0, 30, "Three"}}};
// Without MF_END no item counts, not even the two well-formed ones.
constexpr std::array<MenuItemTemplate, 2> noEnd{{{0, 10, "One"}, {0, 20, "Two"}}};
// The flag 0x0010 on the first item spoils the whole menu: 0 usable items are expected, although
// the second is plain.
constexpr std::array<MenuItemTemplate, 2> popup{{{0x0010, 10, "One"}, {MF_END, 20, "Two"}}};
constexpr std::array<MenuItemTemplate, 1> noText{{{MF_END, 10, nullptr}}};

constexpr std::array<MenuTemplate, 5> fixtureMenus{{
    {"PLAIN", plainItems},
    {"ENDINTHEMIDDLE", endInTheMiddle},
    {"NOEND", noEnd},
    {"POPUP", popup},
    {"NOTEXT", noText},
}};

struct MenuCase {
    const char *askedFor;
    const char *found;  // null: no such template
    // Zero with a found name means that the template exists but makes no usable menu.
    size_t usableItems;
};

class MenuLookup : public testing::TestWithParam<MenuCase> {};

TEST_P(MenuLookup, FindsByNameAndKeepsOnlyPlainItemsUpToTheEnd) {
    const MenuCase &c = GetParam();
    const MenuTemplate *menu = FindMenuTemplate(fixtureMenus, c.askedFor);
    if (c.found == nullptr) {
        EXPECT_EQ(menu, nullptr);
        return;
    }
    ASSERT_NE(menu, nullptr);
    EXPECT_STREQ(menu->name, c.found);
    EXPECT_EQ(MenuItemsOf(*menu).size(), c.usableItems);
}

// "Plai" shows that a prefix is no match, while the three spellings of "Plain" must all find the
// one template.
INSTANTIATE_TEST_SUITE_P(
    Cases, MenuLookup,
    testing::Values(MenuCase{"Plain", "PLAIN", 2}, MenuCase{"plain", "PLAIN", 2},
                    MenuCase{"PLAIN", "PLAIN", 2}, MenuCase{"Plai", nullptr, 0},
                    MenuCase{"", nullptr, 0}, MenuCase{nullptr, nullptr, 0},
                    MenuCase{"EndInTheMiddle", "ENDINTHEMIDDLE", 2}, MenuCase{"NoEnd", "NOEND", 0},
                    MenuCase{"Popup", "POPUP", 0}, MenuCase{"NoText", "NOTEXT", 0}),
    [](const testing::TestParamInfo<MenuCase> &info) {
        // Test names must be unique within the suite, and "Plain", "plain" and "PLAIN" differ only
        // in case, so their case has to survive in the name. Null is handled apart, as it has no
        // text to build one from.
        return info.param.askedFor == nullptr ? std::string("Null")
                                              : "Named" + NameFromText(info.param.askedFor);
    });

}  // namespace
