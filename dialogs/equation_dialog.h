// The Equation dialog: two check boxes that act as one choice between the sine and the squares
// equation. Each click writes the setting at once; closing the dialog undoes nothing.
#pragma once

#include "platform/modal_dialog.h"

class CEquationDialog : public CModalDialog {
public:
    using CModalDialog::CModalDialog;
    ~CEquationDialog() override = default;

    const CommandMap *GetMessageMap() const override { return &messageMap; }
    BOOL OnInitDialog() override;

protected:
    void OnEquationSine();
    void OnEquationSquares();

    static const CommandMap messageMap;

private:
    static const CommandMapEntry messageEntries[];

    // Both marks, the sine box's first, also where a mark already is as asked.
    void ShowChoice(bool sine);
};
