// The two dialog templates of the program, Parameters and Choose Equasion, as data.
#include "res/program_resources.h"

#include "res/resource_ids.h"

namespace {

// DS_SETFONT says that a font follows in the template, so it belongs with kDialogFont.
constexpr uint32_t kDialogStyle =
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
// Dialog units derive from the font, so another face or size also changes how large the dialogs
// and their controls appear.
constexpr DialogFont kDialogFont{8, "MS Sans Serif"};

// No WS_TABSTOP: the Tab key passes over the labels.
constexpr uint32_t kLabel = WS_CHILD | WS_VISIBLE | SS_LEFT | WS_GROUP;
// ES_AUTOHSCROLL lets a number longer than the box be typed.
constexpr uint32_t kEdit =
    WS_CHILD | WS_VISIBLE | ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;

// The order of the entries is the Tab order: the four edits, OK, CANCEL. Rectangles are left, top,
// width and height: CANCEL starts at 124, is 53 wide and ends at 177, within the dialog's 221.
constexpr DialogControl kParametersControls[] = {
    {IDC_RESOLUTION_LABEL, ControlClass::kStatic, "Resolution", {1, 9, 60, 17}, kLabel},
    {IDC_RADIUS_LABEL, ControlClass::kStatic, "Radius", {1, 37, 60, 17}, kLabel},
    {IDC_ALPHA_LABEL, ControlClass::kStatic, "Alpha", {0, 68, 60, 17}, kLabel},
    {IDC_MODULUS_LABEL, ControlClass::kStatic, "Modulus", {0, 93, 60, 17}, kLabel},
    {IDC_RESOLUTION, ControlClass::kEdit, "", {115, 8, 95, 16}, kEdit},
    {IDC_RADIUS, ControlClass::kEdit, "", {114, 32, 95, 16}, kEdit},
    {IDC_ALPHA, ControlClass::kEdit, "", {113, 62, 95, 16}, kEdit},
    {IDC_MODULUS, ControlClass::kEdit, "", {114, 89, 95, 16}, kEdit},
    {IDOK, ControlClass::kButton, "OK", {1, 119, 53, 21}, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL,
     ControlClass::kButton,
     "CANCEL",
     {124, 119, 53, 21},
     kChild | BS_PUSHBUTTON | WS_TABSTOP},
};

// BS_CHECKBOX does not change its mark on a click, as BS_AUTOCHECKBOX would; the dialog's code has
// to set and clear both marks.
constexpr DialogControl kEquationControls[] = {
    {IDC_EQUATION_GROUP, ControlClass::kButton, "Equasions", {1, 7, 157, 88}, kChild | BS_GROUPBOX},
    {IDC_EQUATION_SINE,
     ControlClass::kButton,
     "Alpha*(sin(x) + sin(y))",
     {7, 26, 143, 18},
     kChild | BS_CHECKBOX | WS_GROUP | WS_TABSTOP},
    {IDC_EQUATION_SQUARES,
     ControlClass::kButton,
     "Alpha*((x*x) + (y*y))",
     {4, 65, 143, 18},
     kChild | BS_CHECKBOX | WS_TABSTOP},
};

constexpr DialogTemplate kTemplates[] = {
    {IDD_PARAMETERS,
     kDialogStyle,
     0,
     "Parameters",
     kDialogFont,
     {6, 18, 221, 153},
     kParametersControls},
    {IDD_EQUATION,
     kDialogStyle,
     0,
     "Choose Equasion",
     kDialogFont,
     {6, 18, 160, 100},
     kEquationControls},
};

// The style words as the resource compiler writes them; the symbolic forms above must agree.
static_assert(kDialogStyle == 0x90C800C0);
// For example 0x40000000 for WS_CHILD, 0x10000000 for WS_VISIBLE and 0x20000 for WS_GROUP; SS_LEFT
// is 0.
static_assert(kLabel == 0x50020000);
static_assert(kEdit == 0x50810080);
// In the button styles the lowest digit is the kind: 1 default button, 0 push button, 7 group box,
// 2 check box.
static_assert((kChild | BS_DEFPUSHBUTTON | WS_TABSTOP) == 0x50010001);
static_assert((kChild | BS_PUSHBUTTON | WS_TABSTOP) == 0x50010000);
static_assert((kChild | BS_GROUPBOX) == 0x50000007);
static_assert((kChild | BS_CHECKBOX | WS_GROUP | WS_TABSTOP) == 0x50030002);
static_assert((kChild | BS_CHECKBOX | WS_TABSTOP) == 0x50010002);

}  // namespace

std::span<const DialogTemplate> ProgramDialogs() {
    return kTemplates;
}
