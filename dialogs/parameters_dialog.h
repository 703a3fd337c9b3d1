// The Parameters dialog: edits resolution, radius, alpha and modulus of the settings in place.
// OK stores all four before it checks them, so a rejected value stays stored; Cancel keeps
// whatever the last OK stored.
#pragma once

#include "platform/modal_dialog.h"

class CParametersDialog : public CModalDialog {
public:
    using CModalDialog::CModalDialog;
    ~CParametersDialog() override = default;

    BOOL OnInitDialog() override;

protected:
    void OnOK() override;
};
