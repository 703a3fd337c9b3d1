/*
 * Mirrors one global setting in two check boxes: opening reads it, and each click handler stores
 * its equation before redrawing the marks.
 */
#include "dialogs/equation_dialog.h"

#include "core/settings.h"
#include "res/resource_ids.h"

const CommandMapEntry CEquationDialog::messageEntries[] = {
    OnCommand<CEquationDialog>(IDC_EQUATION_SINE, &CEquationDialog::OnEquationSine),
    OnCommand<CEquationDialog>(IDC_EQUATION_SQUARES, &CEquationDialog::OnEquationSquares),
};
const CommandMap CEquationDialog::messageMap{&CModalDialog::messageMap, messageEntries};

BOOL CEquationDialog::OnInitDialog() {
    // Any value other than EQUATION_SINE shows as squares.
    ShowChoice(EggSettings.equation == EQUATION_SINE);
    return FALSE;
}

void CEquationDialog::OnEquationSine() {
    EggSettings.equation = EQUATION_SINE;
    ShowChoice(true);
}

void CEquationDialog::OnEquationSquares() {
    EggSettings.equation = EQUATION_SQUARES;
    ShowChoice(false);
}

// Both marks come from one flag, so clicking the box already chosen leaves it checked.
void CEquationDialog::ShowChoice(bool sine) {
    CheckDlgButton(IDC_EQUATION_SINE, sine ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_EQUATION_SQUARES, sine ? BST_UNCHECKED : BST_CHECKED);
}
