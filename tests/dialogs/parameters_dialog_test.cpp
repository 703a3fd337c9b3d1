// The Parameters dialog as a user meets it: what it shows, what OK reads, stores and refuses,
// and that Cancel undoes nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "core/settings.h"
#include "dialogs/parameters_dialog.h"
#include "res/resource_ids.h"
#include "tests/dialogs/dialog_driver.h"

namespace {

// The tests compare a box's text with these in full. This one answers a negative resolution,
// radius or alpha; a negative modulus brings kModulus instead.
constexpr char kNegative[] = "Orbelin's Gonna Sit on You For Entering a Negative Number";
constexpr char kTooSmall[] = "That Egg is too Small for Orbelin";
constexpr char kModulus[] =
    "Orbelin's Giving You 30 Lashes with his Trunk for entering a modulus less than 2";
// What "1e999" must read as: the value overflows a double and is still accepted. EXPECT_EQ holds
// between two infinities of the same sign.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

using ParametersDialogTest = FreshSettingsTest;

// The four settings the dialog edits.
struct Values {
    int resolution;
    int modulus;
    double radius;
    double alpha;
};

// Doubles are compared exactly, without a tolerance: a value read from one character too many or
// too few must fail.
void ExpectSettings(const Values &expected) {
    EXPECT_EQ(EggSettings.resolution, expected.resolution);
    EXPECT_EQ(EggSettings.modulus, expected.modulus);
    EXPECT_EQ(EggSettings.radius, expected.radius);
    // -0.0 == 0.0 is true, so only the sign bit shows that "-0" was stored with its sign.
    EXPECT_EQ(std::signbit(EggSettings.radius), std::signbit(expected.radius));
    EXPECT_EQ(EggSettings.alpha, expected.alpha);
    // No test here sets the equation; a change to it would mean that the dialog wrote a setting it
    // does not edit.
    EXPECT_EQ(EggSettings.equation, EQUATION_SINE);
}

// The modulus comes last here but second in Values. The braced initialisers below go by position,
// so reordering either struct silently changes what the cases mean.
struct Shown {
    const char *resolution;
    const char *radius;
    const char *alpha;
    const char *modulus;
};

// The step runs later, inside RunModal: shown is copied because the caller's temporary is gone by
// then, while the dialog is held by reference and must outlive the run.
Step ExpectShown(CModalDialog &dialog, const Shown &shown) {
    return [&dialog, shown] {
        EXPECT_EQ(TextOf(dialog, IDC_RESOLUTION), shown.resolution);
        EXPECT_EQ(TextOf(dialog, IDC_RADIUS), shown.radius);
        EXPECT_EQ(TextOf(dialog, IDC_ALPHA), shown.alpha);
        EXPECT_EQ(TextOf(dialog, IDC_MODULUS), shown.modulus);
    };
}

// One press of OK: what the user types first (untouched fields keep what the dialog showed),
// the message it brings (none: the dialog closes) and what is stored afterwards.
struct OkCase {
    const char *name;
    // An empty optional and an empty text differ: {} leaves the radius showing its 23, while ""
    // clears the field, which then reads as 0.
    std::optional<const char *> resolution, radius, alpha, modulus;
    const char *message;
    Values stored;
};
// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OkCase. Failures then name the case instead of dumping the bytes of the struct.
void PrintTo(const OkCase &c, std::ostream *os) {
    *os << c.name;
}

// Joins the settings fixture with the parameter interface that TEST_P needs for GetParam.
class ParametersDialogOk : public ParametersDialogTest,
                           public testing::WithParamInterface<OkCase> {};

// Builds the script from the case: type the given fields, press OK and, if a message is due,
// dismiss it, look at the settings and the fields, then leave by Escape. Storing comes before
// checking, so even a refused OK must have written all four values.
TEST_P(ParametersDialogOk, StoresAllFourThenChecksInOrder) {
    const OkCase &c = GetParam();
    CParametersDialog dialog(IDD_PARAMETERS, nullptr);
    std::vector<Step> steps;
    // The steps below refer to this array and to c; both outlive RunModal, which plays the steps
    // before it returns.
    const std::pair<int, std::optional<const char *>> typed[] = {
        {IDC_RESOLUTION, c.resolution},
        {IDC_RADIUS, c.radius},
        {IDC_ALPHA, c.alpha},
        {IDC_MODULUS, c.modulus},
    };
    for (const auto &[id, text] : typed) {
        if (text) {
            steps.push_back(TypeInto(id, *text));
        }
    }
    steps.push_back(PressKey(Key::kReturn));
    if (c.message != nullptr) {
        // The box is modal over the dialog, so it has to go before a later step can reach the
        // dialog again.
        steps.push_back(DismissError(dialog, c.message));
        // Stored while the dialog is still open; the fields keep what was typed.
        steps.push_back([&] {
            ExpectSettings(c.stored);
            for (const auto &[id, text] : typed) {
                if (text) {
                    EXPECT_EQ(TextOf(dialog, id), *text);
                }
            }
        });
        // A refused OK leaves the dialog open, and the script has to close it itself, or the check
        // after the last step fails the test.
        steps.push_back(PressKey(Key::kEscape));
    }
    // An accepted OK ends the dialog with 0, not with IDOK. After a refused one it is the Escape
    // that ends it, hence IDCANCEL.
    EXPECT_EQ(RunModal(dialog, std::move(steps)), c.message != nullptr ? IDCANCEL : 0);
    // For a refused OK this is the second look: the Escape must not have rolled back what was
    // stored.
    ExpectSettings(c.stored);
}

constexpr double kReadAlpha = 2.7182818;  // the first nine characters of "2.718281828"

INSTANTIATE_TEST_SUITE_P(
    Checks, ParametersDialogOk,
    testing::Values(
        OkCase{"Untouched", {}, {}, {}, {}, nullptr, {720, 2, 23.0, kReadAlpha}},
        OkCase{"NegativeResolution", "-1", {}, {}, {}, kNegative, {-1, 2, 23.0, kReadAlpha}},
        OkCase{"NegativeRadiusBeforeModulus",
               {},
               "-2",
               {},
               "1",
               kNegative,
               {720, 1, -2.0, kReadAlpha}},
        OkCase{"NegativeAlphaBeforeEggSize", {}, "0.5", "-1", {}, kNegative, {720, 2, 0.5, -1.0}},
        OkCase{"NegativeResolutionBeforeEverything",
               "-5",
               "-1",
               "-1",
               "-1",
               kNegative,
               {-5, -1, -1.0, -1.0}},
        OkCase{"SmallRadius", {}, "0.5", {}, {}, kTooSmall, {720, 2, 0.5, kReadAlpha}},
        OkCase{
            "SmallRadiusBeforeModulus", {}, "0.99", {}, "0", kTooSmall, {720, 0, 0.99, kReadAlpha}},
        OkCase{"RadiusOfOnePasses", {}, "1", {}, {}, nullptr, {720, 2, 1.0, kReadAlpha}},
        OkCase{"NegativeZeroRadiusIsNotNegative",
               {},
               "-0",
               {},
               {},
               kTooSmall,
               {720, 2, -0.0, kReadAlpha}},
        OkCase{"ModulusOne", {}, {}, {}, "1", kModulus, {720, 1, 23.0, kReadAlpha}},
        OkCase{"ModulusZero", {}, {}, {}, "0", kModulus, {720, 0, 23.0, kReadAlpha}},
        OkCase{"NegativeModulusIsAModulusFault",
               {},
               {},
               {},
               "-5",
               kModulus,
               {720, -5, 23.0, kReadAlpha}},
        OkCase{"ModulusTwoPasses", {}, {}, {}, "2", nullptr, {720, 2, 23.0, kReadAlpha}},
        OkCase{"ZeroResolutionAndAlphaPass", "0", {}, "0", {}, nullptr, {0, 2, 23.0, 0.0}},
        OkCase{"NoUpperLimits",
               "100000",
               "1e300",
               "1e300",
               "2147483647",
               nullptr,
               {100000, INT32_MAX, 1e300, 1e300}},
        OkCase{"InfiniteRadiusAndAlphaPass",
               {},
               "1e999",
               "1e999",
               {},
               nullptr,
               {720, 2, kInfinity, kInfinity}},
        OkCase{"TwelveRadiusDigitsReadAsNine",
               {},
               "123456789012",
               {},
               {},
               nullptr,
               {720, 2, 123456789.0, kReadAlpha}},
        OkCase{"LongAlphaReadAsNine",
               {},
               {},
               "3.14159265358979",
               {},
               nullptr,
               {720, 2, 23.0, 3.1415926}},
        OkCase{"RadiusExponentPastNineCharactersDoesNotCount",
               {},
               "0.0000001e9",
               {},
               {},
               kTooSmall,
               {720, 2, 0.0000001, kReadAlpha}},
        OkCase{
            "NonNumericResolutionReadsZero", "abc", {}, {}, {}, nullptr, {0, 2, 23.0, kReadAlpha}},
        OkCase{
            "FractionalResolutionReadsZero", "12.5", {}, {}, {}, nullptr, {0, 2, 23.0, kReadAlpha}},
        OkCase{"ResolutionBeyond32BitsReadsZero",
               "2147483648",
               {},
               {},
               {},
               nullptr,
               {0, 2, 23.0, kReadAlpha}},
        OkCase{"PaddedResolution", " +42 ", {}, {}, {}, nullptr, {42, 2, 23.0, kReadAlpha}},
        OkCase{"EmptyRadiusReadsZero", {}, "", {}, {}, kTooSmall, {720, 2, 0.0, kReadAlpha}},
        OkCase{"EmptyAlphaReadsZero", {}, {}, "", {}, nullptr, {720, 2, 23.0, 0.0}},
        OkCase{
            "NonNumericModulusReadsZero", {}, {}, {}, "two", kModulus, {720, 0, 23.0, kReadAlpha}},
        OkCase{"TextAfterTheRadiusIsIgnored",
               {},
               "5 apples",
               {},
               {},
               nullptr,
               {720, 2, 5.0, kReadAlpha}}),
    CaseName());

// The field the dialog gives the keyboard, at its opening and by Tab, holds its text selected:
// typing replaces the value instead of adding to it.
TEST_F(ParametersDialogTest, TypingIntoTheFieldTheDialogFocusedReplacesItsValue) {
    CParametersDialog dialog(IDD_PARAMETERS, nullptr);
    // Zero stands for no focused control. The test asks the dialog for the ids instead of naming
    // fields, so it does not depend on which field comes first.
    int first = 0, second = 0;
    RunModal(dialog, {
                         AwaitKeyboard(),
                         [&] { first = FocusedControl(dialog); },
                         TypeKeys("360"),
                         PressKey(Key::kTab),
                         [&] { second = FocusedControl(dialog); },
                         TypeKeys("7"),
                         [&] {
                             // A failed ASSERT leaves only this step; the Escape after it still
                             // closes the dialog. The texts are read here because the fields can
                             // be read only while the dialog is open.
                             ASSERT_NE(first, 0) << "no field has the keyboard at the opening";
                             ASSERT_NE(second, 0) << "Tab left no field with the keyboard";
                             EXPECT_EQ(TextOf(dialog, first), "360");
                             EXPECT_EQ(TextOf(dialog, second), "7");
                         },
                         PressKey(Key::kEscape),
                     });
}

// The first OK stores -1 and 1 and stops at the negative resolution. The second finds the
// resolution mended to 10 but the modulus field still at 1, so the complaint moves on to the
// modulus. The third reads 10, 3 and 40 and closes the dialog.
TEST_F(ParametersDialogTest, EveryOkReadsAllFourFieldsAgain) {
    CParametersDialog dialog(IDD_PARAMETERS, nullptr);
    const int result = RunModal(dialog, {
                                            TypeInto(IDC_RESOLUTION, "-1"),
                                            TypeInto(IDC_MODULUS, "1"),
                                            PressKey(Key::kReturn),
                                            DismissError(dialog, kNegative),
                                            TypeInto(IDC_RESOLUTION, "10"),
                                            PressKey(Key::kReturn),
                                            DismissError(dialog, kModulus),
                                            [] { EXPECT_EQ(EggSettings.resolution, 10); },
                                            TypeInto(IDC_MODULUS, "3"),
                                            TypeInto(IDC_RADIUS, "40"),
                                            Click(IDOK),
                                        });
    EXPECT_EQ(result, 0);
    // Alpha was never typed, yet each OK read its field again, which cuts it to nine characters.
    ExpectSettings({10, 3, 40.0, kReadAlpha});
}

// Cancel in each of its forms reads no field, even after everything was retyped.
TEST_F(ParametersDialogTest, CancelReadsNothing) {
    // The button, the Escape key and the title bar reach the dialog by different routes, and each
    // must end it with IDCANCEL.
    const Step cancels[] = {
        Click(IDCANCEL),
        PressKey(Key::kEscape),
        CloseFromTitleBar(),
    };
    for (const auto &cancel : cancels) {
        // A new dialog for each way out, so that no run starts from fields retyped in the one
        // before.
        CParametersDialog dialog(IDD_PARAMETERS, nullptr);
        EXPECT_EQ(RunModal(dialog,
                           {
                               TypeInto(IDC_RESOLUTION, "-1"),
                               TypeInto(IDC_RADIUS, "99"),
                               TypeInto(IDC_ALPHA, "7"),
                               TypeInto(IDC_MODULUS, "9"),
                               cancel,
                           }),
                  IDCANCEL);
        // Alpha still has all its digits. Had Cancel read even the untouched text, it would be
        // 2.7182818, as after an OK.
        ExpectSettings({720, 2, 23.0, 2.718281828});
    }
}

// The OK is refused for its resolution, but -1 is already stored and the Cancel does not take it
// back. The settings stay changed for the next dialog.
TEST_F(ParametersDialogTest, CancelAfterARejectedOkKeepsWhatItStored) {
    CParametersDialog rejecting(IDD_PARAMETERS, nullptr);
    RunModal(rejecting, {
                            TypeInto(IDC_RESOLUTION, "-1"),
                            PressKey(Key::kReturn),
                            DismissError(rejecting, kNegative),
                            Click(IDCANCEL),
                        });
    ExpectSettings({-1, 2, 23.0, kReadAlpha});

    // A second dialog proves that the values live in the settings and not in the first dialog's
    // fields: it opens with the refused -1 and the shortened alpha.
    CParametersDialog reopened(IDD_PARAMETERS, nullptr);
    RunModal(reopened, {
                           ExpectShown(reopened, {"-1", "23.", "2.7182818", "2"}),
                           PressKey(Key::kEscape),
                       });
}

// What opening shows for the values stored, and what an untouched OK makes of it.
struct RoundTrip {
    const char *name;
    Values stored;
    Shown shown;
    // Differs from stored where the shown text does not survive being read back.
    Values afterOk;
};
void PrintTo(const RoundTrip &c, std::ostream *os) {
    *os << c.name;
}

// A fixture of its own, since a parameterised fixture is tied to one parameter type and this one
// takes RoundTrip.
class ParametersDialogShows : public ParametersDialogTest,
                              public testing::WithParamInterface<RoundTrip> {};

TEST_P(ParametersDialogShows, TheStoredValuesAndReadsThemBack) {
    const RoundTrip &c = GetParam();
    // Set before the dialog opens, as the opening is what turns the settings into text.
    EggSettings.resolution = c.stored.resolution;
    EggSettings.modulus = c.stored.modulus;
    EggSettings.radius = c.stored.radius;
    EggSettings.alpha = c.stored.alpha;
    CParametersDialog dialog(IDD_PARAMETERS, nullptr);
    EXPECT_EQ(RunModal(dialog,
                       {
                           ExpectShown(dialog, c.shown),
                           PressKey(Key::kReturn),
                       }),
              0);
    ExpectSettings(c.afterOk);
}

// Showing and reading are not inverses. 12345678901 shows as "1.23456789e+010", and its first nine
// characters, "1.2345678", lose the exponent, so OK stores 1.2345678. Infinity shows as "1.#INF",
// where reading stops at the '#' and leaves 1. 0.05 shows as "5.e-002", only seven characters, and
// comes back unchanged.
INSTANTIATE_TEST_SUITE_P(Opening, ParametersDialogShows,
                         testing::Values(RoundTrip{"Defaults",
                                                   {720, 2, 23.0, 2.718281828},
                                                   {"720", "23.", "2.718281828", "2"},
                                                   {720, 2, 23.0, kReadAlpha}},
                                         RoundTrip{"LongRadiusComesBackCut",
                                                   {720, 2, 12345678901.0, 1.0},
                                                   {"720", "1.23456789e+010", "1.", "2"},
                                                   {720, 2, 1.2345678, 1.0}},
                                         RoundTrip{"InfiniteRadiusComesBackAsOne",
                                                   {720, 2, kInfinity, kInfinity},
                                                   {"720", "1.#INF", "1.#INF", "2"},
                                                   {720, 2, 1.0, 1.0}},
                                         RoundTrip{"ZeroResolutionAndSmallAlpha",
                                                   {0, 1000000, 1.5, 0.05},
                                                   {"0", "1.5", "5.e-002", "1000000"},
                                                   {0, 1000000, 1.5, 0.05}}),
                         CaseName());

}  // namespace
