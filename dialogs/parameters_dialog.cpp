#include "dialogs/parameters_dialog.h"

#include "core/settings.h"
#include "res/resource_ids.h"
#include "text/number_text.h"

namespace {

constexpr char kNegativeNumber[] = "Orbelin's Gonna Sit on You For Entering a Negative Number";
constexpr char kEggTooSmall[] = "That Egg is too Small for Orbelin";
constexpr char kModulusBelowTwo[] =
    "Orbelin's Giving You 30 Lashes with his Trunk for entering a modulus less than 2";

// The checks on the stored values, in the order they are made; the first that fails speaks.
// The modulus has its own message even when it is negative.
struct Check {
    bool (*fails)(const EggSettingsRecord &);
    const char *message;
};

constexpr Check kChecks[] = {
    {[](const EggSettingsRecord &s) { return s.resolution < 0; }, kNegativeNumber},
    {[](const EggSettingsRecord &s) { return s.radius < 0.0; }, kNegativeNumber},
    {[](const EggSettingsRecord &s) { return s.alpha < 0.0; }, kNegativeNumber},
    {[](const EggSettingsRecord &s) { return s.radius < 1.0; }, kEggTooSmall},
    {[](const EggSettingsRecord &s) { return s.modulus < 2; }, kModulusBelowTwo},
};

const char *FirstFault(const EggSettingsRecord &settings) {
    for (const Check &check : kChecks) {
        if (check.fails(settings)) {
            return check.message;
        }
    }
    return nullptr;
}

// Room for the longest number text; only the first nine characters of a field are read back.
constexpr int kTextBufferSize = 28;
constexpr int kReadLimit = 10;

}  // namespace

BOOL CParametersDialog::OnInitDialog() {
    SetDlgItemInt(IDC_RESOLUTION, EggSettings.resolution);
    SetDlgItemInt(IDC_MODULUS, EggSettings.modulus);
    SetDlgItemTextA(IDC_ALPHA, FormatNumberText(EggSettings.alpha).c_str());
    SetDlgItemTextA(IDC_RADIUS, FormatNumberText(EggSettings.radius).c_str());
    return FALSE;
}

void CParametersDialog::OnOK() {
    char alphaText[kTextBufferSize];
    char radiusText[kTextBufferSize];
    EggSettings.resolution = GetDlgItemInt(IDC_RESOLUTION);
    EggSettings.modulus = GetDlgItemInt(IDC_MODULUS);
    GetDlgItemTextA(IDC_ALPHA, alphaText, kReadLimit);
    GetDlgItemTextA(IDC_RADIUS, radiusText, kReadLimit);
    EggSettings.radius = ParseNumberText(radiusText);
    EggSettings.alpha = ParseNumberText(alphaText);
    if (const char *fault = FirstFault(EggSettings)) {
        MessageBoxExA(fault, "ERROR", MB_OK | MB_ICONHAND, 0);
        return;
    }
    EndDialog(0);
}
