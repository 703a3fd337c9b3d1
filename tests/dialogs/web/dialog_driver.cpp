// The user's input as the page takes it: each action changes the fake page's document as the
// browser would and queues the events page.js sends for it (tests/platform/web/fake_page.js);
// the steps are played from whichever of the layer's loops waits for the page once it has taken
// everything queued before. What a dialog shows is read from the document, not from the layer:
// the page's controls have no windows.
#include "tests/dialogs/dialog_driver.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/latin1_text.h"
#include "platform/modal_dialog.h"
#include "platform/web/page_client.h"
#include "tests/dialogs/modal_steps.h"
#include "tests/platform/web/fake_page.h"

namespace {

// The page's serial of each dialog that RunModal runs, once the page shows it.
std::map<const CModalDialog *, int> &Serials() {
    static std::map<const CModalDialog *, int> serials;
    return serials;
}

int SerialOf(const CModalDialog &dialog) {
    const auto found = Serials().find(&dialog);
    return found != Serials().end() ? found->second : 0;
}

bool HasControl(int serial, int id) {
    return serial != 0 &&
           !fake_page::Text("controlField",
                            PageObject().Int("serial", serial).Int("id", id).Text("name", "kind"))
                .empty();
}

// Ends whatever boxes are open over the dialog, then the dialog.
void Abandon(CModalDialog &dialog) {
    const std::string boxes =
        fake_page::Text("closeBoxesOver", PageObject().Int("serial", SerialOf(dialog)));
    if (!boxes.empty()) {
        ADD_FAILURE() << "message box left open: " << boxes;
    }
    dialog.EndDialog(kAbandoned);
}

// The topmost window is a dialog of the program's with this control.
bool TopDialogHas(int id) {
    const int top = fake_page::Int("topSerial");
    if (fake_page::Text("topKind") != "dialog" || !HasControl(top, id)) {
        ADD_FAILURE() << "no control " << id << " in the topmost modal window";
        return false;
    }
    return true;
}

}  // namespace

int RunModal(CModalDialog &dialog, std::vector<Step> steps) {
    ModalSteps script(dialog, std::move(steps), &Abandon);
    fake_page::InputSource outer = fake_page::SetInputSource([&script, &dialog] {
        // The first wait is the dialog's own, once the page shows it.
        if (SerialOf(dialog) == 0 && fake_page::Text("topKind") == "dialog") {
            Serials()[&dialog] = fake_page::Int("topSerial");
        }
        script.PlayNextOrAbandon();
        return true;
    });
    const int result = dialog.DoModal();
    fake_page::SetInputSource(std::move(outer));
    Serials().erase(&dialog);
    script.Finish();
    return result;
}

Step TypeInto(int id, std::string text) {
    return [id, text] {
        if (TopDialogHas(id)) {
            fake_page::Int("typeInto", PageObject().Int("id", id).Text("text", text));
        }
    };
}

Step TypeKeys(std::string text) {
    return [text] { fake_page::Int("typeKeys", PageObject().Text("text", text)); };
}

// The page gives the keyboard to the dialog as it shows it (showModal, then the first tab
// stop's focus).
Step AwaitKeyboard() {
    return [] { ASSERT_NE(fake_page::Int("topSerial"), 0) << "no modal window"; };
}

Step Click(int id) {
    return [id] {
        if (TopDialogHas(id)) {
            fake_page::Int("click", PageObject().Int("id", id));
        }
    };
}

Step FocusOn(int id) {
    return [id] {
        if (TopDialogHas(id)) {
            fake_page::Int("focusOn", PageObject().Int("id", id));
        }
    };
}

namespace {

// KeyboardEvent.key of each.
const char *KeyName(Key key) {
    switch (key) {
        case Key::kReturn:
            return "Enter";
        case Key::kEscape:
            return "Escape";
        case Key::kSpace:
            return " ";
        case Key::kTab:
            return "Tab";
    }
    return "";
}

}  // namespace

Step PressKey(Key key) {
    return [key] { fake_page::Int("pressDialogKey", PageObject().Text("key", KeyName(key))); };
}

Step CloseFromTitleBar() {
    return [] { fake_page::Int("closeFromTitleBar"); };
}

Step DismissError(CModalDialog &dialog, std::string text) {
    return [&dialog, text] {
        const int box = fake_page::Int("topSerial");
        ASSERT_EQ(fake_page::Text("topKind"), "messageBox")
            << "no message box; expected \"" << text << "\"";
        auto field = [box](const char *name) {
            return fake_page::Text("openField", PageObject().Int("serial", box).Text("name", name));
        };
        EXPECT_EQ(field("text"), text);
        EXPECT_EQ(field("caption"), "ERROR");
        EXPECT_EQ(field("icon"), "stop");
        EXPECT_EQ(field("cancel"), "false") << "one button, OK";
        EXPECT_EQ(fake_page::Int("below", PageObject().Int("serial", box)), SerialOf(dialog))
            << "the box is not over the dialog";
        fake_page::Int("pressBoxButton", PageObject().Text("button", "OK"));
    };
}

std::string TextOf(const CModalDialog &dialog, int id) {
    const int serial = SerialOf(dialog);
    if (!HasControl(serial, id)) {
        ADD_FAILURE() << "no text control " << id;
        return {};
    }
    return fake_page::Text("controlField",
                           PageObject().Int("serial", serial).Int("id", id).Text("name", "text"));
}

bool IsChecked(const CModalDialog &dialog, int id) {
    const int serial = SerialOf(dialog);
    EXPECT_TRUE(HasControl(serial, id)) << "no button " << id;
    return fake_page::Int(
               "controlField",
               PageObject().Int("serial", serial).Int("id", id).Text("name", "checked")) != 0;
}

// The page shows no control disabled.
bool IsEnabled(const CModalDialog &dialog, int id) {
    const bool has = HasControl(SerialOf(dialog), id);
    EXPECT_TRUE(has) << "no control " << id;
    return has;
}

bool IsShown(const CModalDialog &dialog) {
    const int serial = SerialOf(dialog);
    return serial != 0 && fake_page::Int("isOpen", PageObject().Int("serial", serial)) != 0;
}

int FocusedControl(const CModalDialog &dialog) {
    const int serial = SerialOf(dialog);
    return serial != 0 ? fake_page::Int("focusIn", PageObject().Int("serial", serial)) : 0;
}

bool ControlsHaveWindows() {
    return false;
}

// The page tells the program its fields' texts only with the events of the dialog, as the user
// left them: the layer is handed the text as the next event would hand it over (in Latin-1),
// and the field shows it whole.
void PutText(CModalDialog &dialog, int id, const std::string &text) {
    const int serial = SerialOf(dialog);
    ASSERT_TRUE(HasControl(serial, id)) << "no edit field " << id;
    dialog.SetDlgItemTextA(id, Latin1FromUtf8(text).c_str());
    fake_page::Int("putText", PageObject().Int("serial", serial).Int("id", id).Text("text", text));
}

bool IsShownOver(const CModalDialog &dialog, const TestOwner &owner) {
    return PageWindow() == &owner &&
           fake_page::Int(
               "openField",
               PageObject().Int("serial", SerialOf(dialog)).Text("name", "overClient")) != 0;
}

// The document is inert under a modal dialog, and the layer drops the window's input while a
// modal loop runs over it.
bool TakesInput(const TestOwner &owner) {
    return PageWindow() == &owner && fake_page::Int("takesInput") != 0 &&
           ThePageClient().modalLoops == 0;
}

std::string ShownCaption(const CModalDialog &dialog) {
    return fake_page::Text("openField",
                           PageObject().Int("serial", SerialOf(dialog)).Text("name", "caption"));
}

// The owner is the page's one window, as a frame window would be.
struct TestOwner::Window {};

TestOwner::TestOwner() : window_(std::make_unique<Window>()) {
    Attach(&ThePageClient());
}

TestOwner::~TestOwner() {
    Detach();
}
