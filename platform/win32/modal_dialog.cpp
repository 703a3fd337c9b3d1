/*
 * Runs modal dialogs from the program's own templates. DoModal finds the template by id, writes it
 * out in the system's binary form and starts the system's modal loop, passing the object along as
 * the creation parameter. The dialog procedure ties that object to the window on WM_INITDIALOG and
 * sends it the later commands. The result travels through end_, not through the system call's
 * return value, and the control helpers work only while hwnd_ is set.
 */
#include "platform/modal_dialog.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/exceptions.h"
#include "platform/resource_table.h"
#include "platform/win32/text.h"

namespace {

// A dialog template as the system reads it from memory: a DLGTEMPLATE and its strings, then
// a DLGITEMTEMPLATE a control, each starting on a DWORD boundary.
class TemplateWriter {
public:
    void Word(WORD value) { words_.push_back(value); }
    void DoubleWord(DWORD value) {
        Word(LOWORD(value));
        Word(HIWORD(value));
    }
    void Text(const char *text) {
        for (const wchar_t c : WideFromLatin1(text != nullptr ? text : "")) {
            Word(WORD(c));
        }
        Word(0);
    }
    // Counts from the template's start: after 5 words one zero is added, so the next item begins
    // at word 6, byte 12.
    void AlignToDoubleWord() {
        if (words_.size() % 2 != 0) {
            Word(0);
        }
    }
    // Stored in DWORDs, so that the template itself starts on a DWORD boundary.
    std::vector<DWORD> Finish() {
        // An odd last word would be lost in the halving below, and the copy would then run past
        // the end of data.
        AlignToDoubleWord();
        std::vector<DWORD> data(words_.size() / 2);
        std::memcpy(data.data(), words_.data(), words_.size() * sizeof(WORD));
        return data;
    }

private:
    std::vector<WORD> words_;
};

// The atoms of the system's predefined control classes.
WORD ClassAtomOf(ControlClass controlClass) {
    switch (controlClass) {
        case ControlClass::kButton:
            return 0x0080;
        case ControlClass::kEdit:
            return 0x0081;
        case ControlClass::kStatic:
            return 0x0082;
    }
    return 0x0082;
}

std::vector<DWORD> SystemTemplateOf(const DialogTemplate &dialog) {
    TemplateWriter out;
    out.DoubleWord(dialog.style);
    out.DoubleWord(dialog.exStyle);
    // The system reads as many items as this count says, so it must match the loop below.
    out.Word(WORD(dialog.controls.size()));
    out.Word(WORD(dialog.rect.x));
    out.Word(WORD(dialog.rect.y));
    out.Word(WORD(dialog.rect.cx));
    out.Word(WORD(dialog.rect.cy));
    out.Word(0);  // no menu
    out.Word(0);  // the system's dialog class
    out.Text(dialog.caption);
    // The system looks for a size and a face only when DS_SETFONT is set; written without it, they
    // would be read as the first control.
    if ((dialog.style & DS_SETFONT) != 0) {
        out.Word(WORD(dialog.font.pointSize));
        out.Text(dialog.font.face);
    }
    for (const DialogControl &control : dialog.controls) {
        out.AlignToDoubleWord();
        out.DoubleWord(control.style);
        out.DoubleWord(0);  // extended style
        out.Word(WORD(control.rect.x));
        out.Word(WORD(control.rect.y));
        out.Word(WORD(control.rect.cx));
        out.Word(WORD(control.rect.cy));
        out.Word(WORD(control.id));
        // 0xFFFF says that the next word is a class atom and not the start of a class name.
        out.Word(0xFFFF);
        out.Word(ClassAtomOf(control.controlClass));
        out.Text(control.text);
        out.Word(0);  // no creation data
    }
    return out.Finish();
}

}  // namespace

class CModalDialog::Loop {
public:
    // The dialog procedure: the dialog's commands reach the command maps, the derived
    // class's first; everything else is the dialog manager's.
    static INT_PTR CALLBACK Procedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
        INT_PTR handled = FALSE;
        CallFromEventLoop([&] { handled = Handle(handle, message, wParam, lParam); });
        return handled;
    }

private:
    static INT_PTR Handle(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_INITDIALOG) {
            auto *dialog = reinterpret_cast<CModalDialog *>(lParam);
            // Kept with the window, as only this message carries the pointer. Both this and hwnd_
            // are set before OnInitDialog, which may already read or fill controls.
            SetWindowLongPtrW(handle, DWLP_USER, lParam);
            dialog->hwnd_ = handle;
            dialog->OnInitDialog();
            // The focus goes to the first tab stop whatever OnInitDialog returned.
            return TRUE;
        }
        auto *dialog = reinterpret_cast<CModalDialog *>(GetWindowLongPtrW(handle, DWLP_USER));
        // Some messages, WM_SETFONT among them, come before WM_INITDIALOG, when no object is
        // stored yet.
        if (dialog == nullptr || message != WM_COMMAND) {
            return FALSE;
        }
        dialog->OnCmdMsg(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    }
};

int CModalDialog::DoModal() {
    const DialogTemplate *dialog = FindDialogTemplate(AfxGetResources().dialogs, templateId_);
    if (dialog == nullptr) {
        return -1;
    }
    const std::vector<DWORD> system = SystemTemplateOf(*dialog);
    // The parent may be a child window; the loop has to disable the top-level window above it.
    HWND owner = parent_ != nullptr && parent_->GetSafeHwnd() != nullptr
                     ? GetAncestor(parent_->GetSafeHwnd(), GA_ROOT)
                     : nullptr;
    Loop loop;
    // Cleared so that an earlier run's result can't pass for this one's.
    end_ = {};
    loop_ = &loop;
    DialogBoxIndirectParamW(GetModuleHandleW(nullptr),
                            reinterpret_cast<const DLGTEMPLATE *>(system.data()), owner,
                            &Loop::Procedure, reinterpret_cast<LPARAM>(this));
    hwnd_ = nullptr;
    loop_ = nullptr;
    // If the system could not create the dialog, nothing has ended it and the answer is -1, as for
    // an unknown template.
    return end_.ended ? end_.result : -1;
}

// EndDialog only marks the dialog as finished; the window goes once the running handler has
// returned, and DoModal then clears hwnd_.
void CModalDialog::EndLoop() {
    if (hwnd_ != nullptr) {
        ::EndDialog(hwnd_, end_.result);
    }
}

HWND CModalDialog::GetDlgItem(int id) const {
    return hwnd_ != nullptr ? ::GetDlgItem(hwnd_, id) : nullptr;
}

namespace {

std::string TextOf(HWND control) {
    if (control == nullptr) {
        return {};
    }
    // The length leaves out the closing zero, which the call also writes: for "12" the buffer has
    // 3 characters, the call returns 2, and the text is cut to 2.
    std::wstring text(size_t(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(size_t(GetWindowTextW(control, text.data(), int(text.size()))));
    return Latin1FromWide(text);
}

}  // namespace

std::string CModalDialog::ControlText(int id) const {
    return TextOf(GetDlgItem(id));
}

void CModalDialog::SetDlgItemTextA(int id, const char *text) {
    if (HWND control = GetDlgItem(id)) {
        SetWindowTextW(control, WideFromLatin1(text != nullptr ? text : "").c_str());
    }
}

void CModalDialog::CheckDlgButton(int id, UINT state) {
    if (hwnd_ != nullptr) {
        ::CheckDlgButton(hwnd_, id, state);
    }
}

int CModalDialog::MessageBoxExA(const char *text, const char *caption, UINT type, WORD language) {
    MessageBoxExW(hwnd_, WideFromLatin1(text != nullptr ? text : "").c_str(),
                  WideFromLatin1(caption != nullptr ? caption : "").c_str(), type, language);
    return IDOK;
}
