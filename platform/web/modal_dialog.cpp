// Modal dialogs on the page: the template laid out in pixels here and built as an HTML
// dialog by the page, which sends back clicks, Enter and Escape with the fields' texts.
#include "platform/modal_dialog.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/latin1_text.h"
#include "platform/resource_table.h"
#include "platform/web/page_client.h"
#include "platform/web/page_port.h"

namespace {

// The base units are read from the page client at each call. The object comes back by reference,
// so a call chained on it still adds to the caller's own object; OpenMessage passes its
// PageMessage through here in this way and then returns that same message.
PageObject &WithPixelRect(PageObject &object, const DialogRect &rect) {
    const PageClient &client = ThePageClient();
    const DialogRect pixels = DialogRectInPixels(rect, {client.baseX, client.baseY});
    return object.Int("x", pixels.x)
        .Int("y", pixels.y)
        .Int("width", pixels.cx)
        .Int("height", pixels.cy);
}

const char *KindOf(const DialogControl &control) {
    switch (control.controlClass) {
        case ControlClass::kStatic:
            return "static";
        case ControlClass::kEdit:
            return "edit";
        case ControlClass::kButton:
            break;
    }
    // The button type is a number held in the low bits, not a set of flags, so it is masked out
    // and compared whole. An auto checkbox is 3, which a test of single bits would take for a
    // default push button (1) and a checkbox (2) as well.
    switch (control.style & BS_TYPEMASK) {
        case BS_GROUPBOX:
            return "group";
        case BS_CHECKBOX:
            return "checkbox";
        case BS_AUTOCHECKBOX:
            return "autocheckbox";
        case BS_DEFPUSHBUTTON:
            return "default";
        default:
            return "button";
    }
}

bool IsPushButton(const DialogControl &control) {
    const DWORD kind = control.style & BS_TYPEMASK;
    return control.controlClass == ControlClass::kButton &&
           (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON);
}

}  // namespace

// The state of one DoModal run. It lives on DoModal's stack and the other methods reach it through
// loop_, which DoModal sets back to null before it returns.
class CModalDialog::Loop {
public:
    const DialogTemplate *dialog = nullptr;
    int serial = 0;
    std::map<int, std::string> texts;  // Latin-1, by control id
    // An id without an entry counts as unchecked.
    std::map<int, bool> checks;
    // Until this is set, changes to texts and checks stay in the maps and travel with the opening
    // message; afterwards each one is posted to the page by itself.
    bool shown = false;

    // Where several controls share an id, the first in the template is found.
    const DialogControl *Control(int id) const {
        for (const DialogControl &control : dialog->controls) {
            if (control.id == id) {
                return &control;
            }
        }
        return nullptr;
    }

    // A focused push button takes Enter for itself; otherwise the default push button, and
    // IDOK in a dialog without one.
    int EnterCommand(int focus) const {
        // A focus id that matches no control, or one on an edit field or checkbox, falls through
        // to the search for the default button.
        if (const DialogControl *focused = Control(focus); focused && IsPushButton(*focused)) {
            return focused->id;
        }
        for (const DialogControl &control : dialog->controls) {
            if (control.controlClass == ControlClass::kButton &&
                (control.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
                return control.id;
            }
        }
        return IDOK;
    }

    // Over the owner's client area, or over the page when the dialog has no owner on it.
    PageMessage OpenMessage(bool overClient) const {
        std::vector<PageObject> controls;
        for (const DialogControl &control : dialog->controls) {
            const auto text = texts.find(control.id);
            const auto check = checks.find(control.id);
            PageObject object;
            object.Int("id", control.id)
                .Text("kind", KindOf(control))
                .Text("text", Utf8FromLatin1(text != texts.end() ? text->second : ""))
                .Bool("tabStop", (control.style & WS_TABSTOP) != 0)
                .Bool("checked", check != checks.end() && check->second);
            controls.push_back(WithPixelRect(object, control.rect));
        }
        PageMessage message("dialog");
        message.Int("serial", serial)
            .Bool("overClient", overClient)
            .Text("caption", Utf8FromLatin1(dialog->caption));
        WithPixelRect(message, dialog->rect).Objects("controls", controls);
        return message;
    }
};

// Runs the dialog until end_.ended is set or the program quits. The result is -1 when the template
// is not found or a quit message ended the loop, and end_.result otherwise.
int CModalDialog::DoModal() {
    const DialogTemplate *dialog = FindDialogTemplate(AfxGetResources().dialogs, templateId_);
    if (dialog == nullptr) {
        return -1;
    }
    Loop loop;
    // Clears the outcome of an earlier run, which would otherwise end this one before its first
    // event.
    end_ = {};
    loop.dialog = dialog;
    loop.serial = NextPageSerial();
    // The template's texts go in before OnInitDialog, so that ControlText can read them there and
    // SetDlgItemTextA can replace them.
    for (const DialogControl &control : dialog->controls) {
        loop.texts[control.id] = control.text != nullptr ? control.text : "";
    }
    loop_ = &loop;
    PageClient &client = ThePageClient();
    // A count rather than a flag, as a command handler may open a message box over this dialog: it
    // goes from 1 to 2 and back to 1, and Run's window still counts as blocked.
    ++client.modalLoops;
    OnInitDialog();
    // OnInitDialog may already have ended the dialog or asked to quit; the page is then never told
    // of it, and shown stays false so that no dialogEnd follows.
    if (!end_.ended && !client.quit) {
        PostToPage(loop.OpenMessage(parent_ != nullptr && parent_ == PageWindow()));
        loop.shown = true;
    }
    while (!end_.ended) {
        DeliverPostedMessages();
        // A posted message's handler may have ended the dialog. Without this second look the loop
        // would go on to wait for an event although the dialog is over.
        if (end_.ended || client.quit) {
            break;
        }
        const PageEvent event = WaitForPageEvent();
        if (event.dialog != loop.serial) {
            DispatchWindowEvent(event, false);
            continue;
        }
        // The fields' texts are stored before the command runs, so that a handler calling
        // ControlText reads what the user typed. Fields the event does not mention keep their last
        // text.
        for (const auto &[id, text] : event.texts) {
            loop.texts[id] = text;
        }
        switch (event.kind) {
            case PageEventKind::kCommand:
                OnCmdMsg(static_cast<uint32_t>(event.id), BN_CLICKED);
                break;
            case PageEventKind::kKey:
                if (event.key == kKeyEnter) {
                    // With the focus on a push button of id 5 the command is 5; with it in an edit
                    // field, the command is the default button's id.
                    OnCmdMsg(static_cast<uint32_t>(loop.EnterCommand(event.focus)), BN_CLICKED);
                } else if (event.key == kKeyEscape) {
                    OnCmdMsg(IDCANCEL, BN_CLICKED);
                }
                break;
            case PageEventKind::kClose:
                OnCmdMsg(IDCANCEL, BN_CLICKED);
                break;
            default:
                break;
        }
    }
    if (!end_.ended && loop.shown) {
        // The quit message ended the loop: the dialog goes as EndDialog would take it.
        PostToPage(PageMessage("dialogEnd").Int("serial", loop.serial));
    }
    // Each way out of the loop passes here, which keeps the count balanced. The pointer must be
    // cleared as well, since the Loop it points to ends with this call.
    --client.modalLoops;
    loop_ = nullptr;
    return end_.ended ? end_.result : -1;
}

// Needs a running DoModal, as loop_ is used without a check. A dialog ended before it was shown
// has nothing on the page to close.
void CModalDialog::EndLoop() {
    if (loop_->shown) {
        PostToPage(PageMessage("dialogEnd").Int("serial", loop_->serial));
    }
}

std::string CModalDialog::ControlText(int id) const {
    if (loop_ != nullptr) {
        const auto found = loop_->texts.find(id);
        if (found != loop_->texts.end()) {
            return found->second;
        }
    }
    return {};
}

HWND CModalDialog::GetDlgItem(int) const {
    // Controls on the page have no system windows.
    return nullptr;
}

// Ids that are not in the template are ignored, as are calls made while no DoModal runs.
void CModalDialog::SetDlgItemTextA(int id, const char *text) {
    if (loop_ == nullptr || loop_->Control(id) == nullptr) {
        return;
    }
    loop_->texts[id] = text != nullptr ? text : "";
    if (loop_->shown) {
        PostToPage(PageMessage("controlText")
                       .Int("serial", loop_->serial)
                       .Int("id", id)
                       .Text("text", Utf8FromLatin1(loop_->texts[id])));
    }
}

void CModalDialog::CheckDlgButton(int id, UINT state) {
    if (loop_ == nullptr || loop_->Control(id) == nullptr) {
        return;
    }
    loop_->checks[id] = state == BST_CHECKED;
    if (loop_->shown) {
        PostToPage(PageMessage("check")
                       .Int("serial", loop_->serial)
                       .Int("id", id)
                       .Bool("checked", loop_->checks[id]));
    }
}

// The box takes UTF-8, and the converted strings are temporaries that live until the call returns,
// which is after the box has closed. The box runs its own event loop inside this one.
int CModalDialog::MessageBoxExA(const char *text, const char *caption, UINT type, WORD) {
    return ::MessageBoxA(this, Utf8FromLatin1(text).c_str(), Utf8FromLatin1(caption).c_str(), type);
}
