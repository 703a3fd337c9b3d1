// The parts of a modal dialog that are the same on every platform: its command map, and the
// calls that build on the others.
#include "platform/modal_dialog.h"

#include <algorithm>
#include <cstring>

#include "text/int_field.h"

// The handlers are virtual, so a derived class that overrides OnOK or OnCancel gets the command
// through these same entries.
const CommandMapEntry CModalDialog::messageEntries[] = {
    OnCommand<CModalDialog>(IDOK, &CModalDialog::OnOK),
    OnCommand<CModalDialog>(IDCANCEL, &CModalDialog::OnCancel),
};
const CommandMap CModalDialog::messageMap{&rootMap, messageEntries};

CModalDialog::CModalDialog(int templateId, CWnd *parent)
    : templateId_(templateId), parent_(parent) {}

CModalDialog::~CModalDialog() = default;

BOOL CModalDialog::OnInitDialog() {
    return TRUE;
}

void CModalDialog::EndDialog(int result) {
    // Outside DoModal there is no loop to end, and end_ keeps the last loop's result.
    if (loop_ == nullptr) {
        return;
    }
    // Recorded before EndLoop, which lets the loop return and so needs the result in place.
    end_ = {result, true};
    EndLoop();
}

void CModalDialog::OnOK() {
    EndDialog(IDOK);
}

void CModalDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CModalDialog::SetDlgItemInt(int id, int value) {
    SetDlgItemTextA(id, FormatIntegerField(value).c_str());
}

int CModalDialog::GetDlgItemInt(int id) const {
    return ParseIntegerField(ControlText(id).c_str());
}

int CModalDialog::GetDlgItemTextA(int id, char *buffer, int maxCount) const {
    // With no room even for the terminating zero, the buffer is left untouched.
    if (maxCount <= 0) {
        return 0;
    }
    const std::string text = ControlText(id);
    // One place is kept for the zero: with maxCount 4, "12345" copies "123" and returns 3.
    const int count = std::min<int>(static_cast<int>(text.size()), maxCount - 1);
    std::memcpy(buffer, text.data(), static_cast<size_t>(count));
    buffer[count] = '\0';
    return count;
}
