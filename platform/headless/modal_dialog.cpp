// Modal dialogs on the headless system: the template's controls as system windows that hold
// their texts and marks, and a modal loop that turns the input queued for the dialog into the
// commands a dialog manager sends.
#include "platform/modal_dialog.h"

#include <algorithm>

#include "platform/headless/system.h"
#include "platform/latin1_text.h"
#include "platform/resource_table.h"

namespace {

using headless::DialogKey;
using headless::Input;

DWORD ButtonKind(const SystemWindow &control) {
    return control.style & BS_TYPEMASK;
}

// Check boxes and group boxes share the button class, so the class alone does not tell a push
// button.
bool IsPushButton(const SystemWindow &control) {
    return control.controlClass == ControlClass::kButton &&
           (ButtonKind(control) == BS_PUSHBUTTON || ButtonKind(control) == BS_DEFPUSHBUTTON);
}

// Static texts and group boxes never take the focus.
bool TakesFocus(const SystemWindow &control) {
    return control.enabled && control.controlClass != ControlClass::kStatic &&
           !(control.controlClass == ControlClass::kButton && ButtonKind(control) == BS_GROUPBOX);
}

// Tab stops here only; a click or a focus input can also reach a control that lacks WS_TABSTOP.
bool IsTabStop(const SystemWindow &control) {
    return TakesFocus(control) && (control.style & WS_TABSTOP) != 0;
}

// With duplicate ids the first in template order is found; the pointer lasts as long as the
// dialog's window.
SystemWindow *ControlOf(const SystemWindow &dialog, int id) {
    for (const auto &control : dialog.controls) {
        if (control->id == id) {
            return control.get();
        }
    }
    return nullptr;
}

// The focus goes round the tab stops in template order.
SystemWindow *NextTabStop(const SystemWindow &dialog) {
    const auto &controls = dialog.controls;
    const auto current = std::ranges::find_if(
        controls, [&dialog](const auto &control) { return control.get() == dialog.focus; });
    // Without a focus the search starts from the last control, so that the first step lands on
    // index 0. With no controls the subtraction wraps, but the loop below then makes no step and
    // the value goes unused.
    const size_t start =
        current == controls.end() ? controls.size() - 1 : size_t(current - controls.begin());
    // The last step comes back to the start, so a lone tab stop finds itself. With three controls
    // and the focus on index 1, the order tried is 2, 0, 1.
    for (size_t step = 1; step <= controls.size(); ++step) {
        SystemWindow &control = *controls[(start + step) % controls.size()];
        if (IsTabStop(control)) {
            return &control;
        }
    }
    return dialog.focus;
}

// A focused push button takes Enter for itself; otherwise the default push button, and IDOK
// in a dialog without one.
int EnterCommand(const SystemWindow &dialog) {
    if (dialog.focus != nullptr && IsPushButton(*dialog.focus)) {
        return dialog.focus->id;
    }
    for (const auto &control : dialog.controls) {
        if (control->controlClass == ControlClass::kButton &&
            ButtonKind(*control) == BS_DEFPUSHBUTTON) {
            return control->id;
        }
    }
    return IDOK;
}

// A click, or Space on the focused button: an automatic check box changes its mark first.
void Press(CCmdTarget &dialog, SystemWindow &button) {
    if (button.controlClass != ControlClass::kButton || ButtonKind(button) == BS_GROUPBOX) {
        return;
    }
    // The mark changes before the command is sent, so a handler that looks at the box sees the new
    // state.
    if (ButtonKind(button) == BS_AUTOCHECKBOX) {
        button.checked = !button.checked;
    }
    dialog.OnCmdMsg(uint32_t(button.id), BN_CLICKED);
}

// Turns one input into a change of focus, text or mark, or into a command for the target. Commands
// run inside this call and may end the dialog's loop, but the window itself stays until DoModal
// removes it.
void Handle(CCmdTarget &target, SystemWindow &dialog, const Input &input) {
    SystemWindow *control = ControlOf(dialog, input.id);
    switch (input.kind) {
        case Input::Kind::kClick:
            if (control != nullptr && control->enabled) {
                // The focus moves before the press, so the command's handler already finds it on
                // the button. A click on a static text changes nothing.
                if (TakesFocus(*control)) {
                    dialog.focus = control;
                }
                Press(target, *control);
            }
            return;
        case Input::Kind::kType:
            if (control != nullptr && control->enabled &&
                control->controlClass == ControlClass::kEdit) {
                dialog.focus = control;
                // Typing into a named field replaces its whole text and sends the target no
                // command; with the mark off, later characters are appended.
                control->caption = input.text;
                control->selected = false;
            }
            return;
        case Input::Kind::kFocus:
            if (control != nullptr && TakesFocus(*control)) {
                dialog.focus = control;
                // Reaching a field this way selects its text, which a click does not do, so the
                // next characters replace it.
                control->selected = true;
            }
            return;
        case Input::Kind::kChars:
            if (SystemWindow *field = dialog.focus;
                field != nullptr && field->controlClass == ControlClass::kEdit) {
                // A field holding 12 that was just selected becomes 5 after the input 5, then 50
                // after the input 0.
                field->caption = field->selected ? input.text : field->caption + input.text;
                field->selected = false;
            }
            return;
        case Input::Kind::kDialogKey:
            switch (input.dialogKey) {
                case DialogKey::kReturn:
                    target.OnCmdMsg(uint32_t(EnterCommand(dialog)), BN_CLICKED);
                    return;
                case DialogKey::kEscape:
                    // Sent whether or not the template has a button with this id; a close request
                    // does the same.
                    target.OnCmdMsg(IDCANCEL, BN_CLICKED);
                    return;
                case DialogKey::kSpace:
                    if (dialog.focus != nullptr) {
                        Press(target, *dialog.focus);
                    }
                    return;
                case DialogKey::kTab:
                    dialog.focus = NextTabStop(dialog);
                    if (dialog.focus != nullptr) {
                        dialog.focus->selected = true;
                    }
                    return;
            }
            return;
        case Input::Kind::kClose:
            target.OnCmdMsg(IDCANCEL, BN_CLICKED);
            return;
        default:
            return;
    }
}

}  // namespace

// Only marks that a loop runs: how it ends is end_.
class CModalDialog::Loop {};

// Builds the window from the template, lets OnInitDialog fill it, then runs a nested loop until
// end_.ended is set. Returns -1, with no window made, when the template is not found.
int CModalDialog::DoModal() {
    const DialogTemplate *dialog = FindDialogTemplate(AfxGetResources().dialogs, templateId_);
    if (dialog == nullptr) {
        return -1;
    }
    HWND window = headless::CreateSystemWindow(
        headless::WindowKind::kDialog, parent_ != nullptr ? parent_->GetSafeHwnd() : nullptr);
    window->caption = Utf8FromLatin1(dialog->caption != nullptr ? dialog->caption : "");
    for (const DialogControl &control : dialog->controls) {
        auto child = std::make_unique<SystemWindow>();
        child->kind = headless::WindowKind::kControl;
        child->owner = window;
        child->id = control.id;
        child->controlClass = control.controlClass;
        child->style = control.style;
        child->caption = Utf8FromLatin1(control.text != nullptr ? control.text : "");
        child->visible = true;
        // Template order is kept, as Tab, the search by id and the search for the default button
        // all follow it.
        window->controls.push_back(std::move(child));
    }
    // The handler holds plain pointers to the object and the window; both outlive it, as the
    // window is removed before this method returns.
    window->handle = [this, window](const Input &input) { Handle(*this, *window, input); };

    Loop loop;
    // Reset before OnInitDialog, which may already end the dialog; a result left from an earlier
    // run would otherwise end this one at once.
    end_ = {};
    loop_ = &loop;
    // Set before OnInitDialog, because GetDlgItem, and so the calls that read and set controls,
    // finds nothing while it is null.
    hwnd_ = window;
    OnInitDialog();
    // A dialog ended during OnInitDialog is never shown and never blocks other windows; only its
    // result is returned.
    if (!end_.ended) {
        window->visible = true;
        window->focus = nullptr;
        // From no focus this picks the first tab stop, or null when there is none. Its text starts
        // selected, so typing replaces it.
        window->focus = NextTabStop(*window);
        if (window->focus != nullptr) {
            window->focus->selected = true;
        }
        headless::PushModal(window);
        // A quit, or input running out, stops this loop too, without end_.ended being set; the
        // result is then whatever end_ holds.
        headless::RunLoop([this] { return end_.ended; });
        headless::PopModal(window);
    }
    // Cleared before the window is destroyed, so that later calls on controls find none instead of
    // a dead handle.
    hwnd_ = nullptr;
    loop_ = nullptr;
    headless::RemoveSystemWindow(window);
    return end_.result;
}

// Only hides the window; the loop stops when it next tests end_.ended. It needs hwnd_, so it may
// run only while DoModal has its window.
void CModalDialog::EndLoop() {
    hwnd_->visible = false;
}

HWND CModalDialog::GetDlgItem(int id) const {
    return hwnd_ != nullptr ? ControlOf(*hwnd_, id) : nullptr;
}

// Controls hold UTF-8 and the program works in Latin-1, so text is converted both ways: the byte
// E9 is kept as C3 A9 and read back as E9. A missing control reads as empty text.
std::string CModalDialog::ControlText(int id) const {
    const HWND control = GetDlgItem(id);
    return control != nullptr ? Latin1FromUtf8(control->caption) : std::string();
}

void CModalDialog::SetDlgItemTextA(int id, const char *text) {
    if (HWND control = GetDlgItem(id)) {
        control->caption = Utf8FromLatin1(text != nullptr ? text : "");
    }
}

void CModalDialog::CheckDlgButton(int id, UINT state) {
    if (HWND control = GetDlgItem(id);
        control != nullptr && control->controlClass == ControlClass::kButton) {
        // Every state other than BST_CHECKED clears the mark, and no command is sent, unlike a
        // click.
        control->checked = state == BST_CHECKED;
    }
}

int CModalDialog::MessageBoxExA(const char *text, const char *caption, UINT type, WORD) {
    // The converted strings are temporaries that live until the call returns, which is after the
    // box has closed. The language argument is ignored.
    return ::MessageBoxA(this, Utf8FromLatin1(text != nullptr ? text : "").c_str(),
                         Utf8FromLatin1(caption != nullptr ? caption : "").c_str(), type);
}
