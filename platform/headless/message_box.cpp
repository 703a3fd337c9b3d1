// Message boxes on the headless system: a modal window with the text, the caption, the type's
// icon and OK, or OK and Cancel, until a button, Enter, Escape, Space or a close request ends
// it. OK has the focus and is the default; Escape and the close request cancel.
#include "platform/message_box.h"

#include "platform/headless/system.h"
#include "platform/wnd.h"

namespace {

void AddButton(SystemWindow &box, int id, const char *text, DWORD style) {
    auto button = std::make_unique<SystemWindow>();
    button->kind = headless::WindowKind::kControl;
    button->owner = &box;
    button->id = id;
    button->controlClass = ControlClass::kButton;
    button->style = style;
    button->caption = text;
    button->visible = true;
    box.controls.push_back(std::move(button));
}

}  // namespace

int MessageBoxA(CWnd *owner, const char *text, const char *caption, UINT type) {
    HWND box = headless::CreateSystemWindow(headless::WindowKind::kMessageBox,
                                            owner != nullptr ? owner->GetSafeHwnd() : nullptr);
    box->caption = caption != nullptr ? caption : "";
    box->text = text != nullptr ? text : "";
    box->type = type;
    const bool cancels = (type & 0x0F) == MB_OKCANCEL;
    AddButton(*box, IDOK, "OK", BS_DEFPUSHBUTTON);
    if (cancels) {
        AddButton(*box, IDCANCEL, "Cancel", BS_PUSHBUTTON);
    }
    box->focus = box->controls.front().get();
    box->visible = true;

    int chosen = 0;
    box->handle = [&chosen, box, cancels](const headless::Input &input) {
        using Kind = headless::Input::Kind;
        using headless::DialogKey;
        const int cancel = cancels ? IDCANCEL : IDOK;
        if (input.kind == Kind::kClick && (input.id == IDOK || input.id == cancel)) {
            chosen = input.id;
        } else if (input.kind == Kind::kClose ||
                   (input.kind == Kind::kDialogKey && input.dialogKey == DialogKey::kEscape)) {
            chosen = cancel;
        } else if (input.kind == Kind::kDialogKey && input.dialogKey == DialogKey::kReturn) {
            chosen = IDOK;
        } else if (input.kind == Kind::kDialogKey && input.dialogKey == DialogKey::kSpace) {
            chosen = box->focus != nullptr ? box->focus->id : IDOK;
        } else if (input.kind == Kind::kDialogKey && input.dialogKey == DialogKey::kTab &&
                   cancels) {
            box->focus = box->focus == box->controls.front().get() ? box->controls.back().get()
                                                                   : box->controls.front().get();
        }
    };
    headless::PushModal(box);
    headless::RunLoop([&chosen] { return chosen != 0; });
    headless::PopModal(box);
    headless::RemoveSystemWindow(box);
    return chosen == IDCANCEL ? IDCANCEL : IDOK;
}
