// Message boxes on the headless system: a modal window with the text, the caption, the type's
// icon and one OK button, until the button, Enter, Escape, Space or a close request ends it.
#include "platform/message_box.h"

#include "platform/headless/system.h"
#include "platform/wnd.h"

int MessageBoxA(CWnd *owner, const char *text, const char *caption, UINT type) {
    HWND box = headless::CreateSystemWindow(headless::WindowKind::kMessageBox,
                                            owner != nullptr ? owner->GetSafeHwnd() : nullptr);
    box->caption = caption != nullptr ? caption : "";
    box->text = text != nullptr ? text : "";
    box->type = type;
    auto ok = std::make_unique<SystemWindow>();
    ok->kind = headless::WindowKind::kControl;
    ok->owner = box;
    ok->id = IDOK;
    ok->controlClass = ControlClass::kButton;
    ok->style = BS_DEFPUSHBUTTON;
    ok->caption = "OK";
    ok->visible = true;
    box->focus = ok.get();
    box->controls.push_back(std::move(ok));
    box->visible = true;

    bool closed = false;
    box->handle = [&closed](const headless::Input &input) {
        using Kind = headless::Input::Kind;
        closed = closed || (input.kind == Kind::kClick && input.id == IDOK) ||
                 input.kind == Kind::kDialogKey || input.kind == Kind::kClose;
    };
    headless::PushModal(box);
    headless::RunLoop([&closed] { return closed; });
    headless::PopModal(box);
    headless::RemoveSystemWindow(box);
    return IDOK;
}
