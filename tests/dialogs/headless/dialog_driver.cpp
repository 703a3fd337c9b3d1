// The user's input as the headless system takes it: each action is input queued for the
// topmost modal window, and each step runs once the loop has handled everything queued before,
// from whichever loop is current then.
#include "tests/dialogs/dialog_driver.h"

#include <gtest/gtest.h>

#include "platform/headless/system.h"
#include "platform/modal_dialog.h"
#include "tests/dialogs/modal_steps.h"

namespace {

using headless::Input;

HWND TopModal() {
    return headless::TopModalWindow();
}

// Reports a missing control itself, so callers need only skip their work on null. The pointer is
// borrowed: the window's list keeps ownership of the control.
HWND ControlOfTopModalWindow(int id) {
    if (HWND window = TopModal()) {
        for (const auto &control : window->controls) {
            if (control->id == id) {
                return control.get();
            }
        }
    }
    ADD_FAILURE() << "no control " << id << " in the topmost modal window";
    return nullptr;
}

// Addresses the input to the window that is topmost when the step runs. The assertion returns from
// this function only: without a modal window the test is marked failed and nothing is queued, but
// the calling step carries on.
void QueueForTop(Input input) {
    input.window = TopModal();
    ASSERT_NE(input.window, nullptr) << "no modal window for the input";
    headless::Queue(std::move(input));
}

// Ends whatever boxes are open over the dialog, then the dialog.
void Abandon(CModalDialog &dialog) {
    // The top is read again after each pass, so stacked boxes go one by one until the dialog's own
    // window or nothing is left. PopModal is what lets the loop advance. The close is handed
    // straight to the box instead of being queued, so it does not wait for a loop to take it.
    for (HWND box = TopModal(); box != nullptr && box != dialog.GetSafeHwnd(); box = TopModal()) {
        ADD_FAILURE() << "message box left open: " << box->text;
        box->handle({.kind = Input::Kind::kClose, .window = box});
        headless::PopModal(box);
    }
    dialog.EndDialog(kAbandoned);
}

}  // namespace

int RunModal(CModalDialog &dialog, std::vector<Step> steps) {
    ModalSteps script(dialog, std::move(steps), &Abandon);
    headless::SetInputSource([&script] {
        script.PlayNextOrAbandon();
        return true;
    });
    const int result = dialog.DoModal();
    // The callback refers to script, a local, so it is withdrawn before script goes out of scope;
    // a later DoModal must not reach it.
    headless::SetInputSource(nullptr);
    script.Finish();
    return result;
}

// Looks the control up only to check it; the queued input carries the id, not the pointer. The
// text has not arrived when this step returns, so its effect has to be checked in a later step.
Step TypeInto(int id, std::string text) {
    return [id, text] {
        HWND edit = ControlOfTopModalWindow(id);
        ASSERT_NE(edit, nullptr) << "no edit field " << id;
        ASSERT_EQ(edit->controlClass, ControlClass::kEdit) << "no edit field " << id;
        QueueForTop({.kind = Input::Kind::kType, .id = id, .text = text});
    };
}

Step TypeKeys(std::string text) {
    // Carries no id, unlike TypeInto, so no particular control is named and nothing is selected
    // first.
    return [text] { QueueForTop({.kind = Input::Kind::kChars, .text = text}); };
}

// The headless system gives the keyboard to the topmost modal window as it opens.
Step AwaitKeyboard() {
    return [] { ASSERT_NE(TopModal(), nullptr) << "no modal window"; };
}

Step Click(int id) {
    return [id] {
        if (ControlOfTopModalWindow(id) != nullptr) {
            QueueForTop({.kind = Input::Kind::kClick, .id = id});
        }
    };
}

Step FocusOn(int id) {
    return [id] {
        if (ControlOfTopModalWindow(id) != nullptr) {
            QueueForTop({.kind = Input::Kind::kFocus, .id = id});
        }
    };
}

namespace {

// The switch names each Key and has no default, which lets a compiler warn when a key is added
// without a case. The return after it covers values outside the enumeration.
headless::DialogKey DialogKeyOf(Key key) {
    switch (key) {
        case Key::kReturn:
            return headless::DialogKey::kReturn;
        case Key::kEscape:
            return headless::DialogKey::kEscape;
        case Key::kSpace:
            return headless::DialogKey::kSpace;
        case Key::kTab:
            return headless::DialogKey::kTab;
    }
    return headless::DialogKey::kReturn;
}

}  // namespace

Step PressKey(Key key) {
    return [key] { QueueForTop({.kind = Input::Kind::kDialogKey, .dialogKey = DialogKeyOf(key)}); };
}

Step CloseFromTitleBar() {
    return [] { QueueForTop({.kind = Input::Kind::kClose}); };
}

Step DismissError(CModalDialog &dialog, std::string text) {
    return [&dialog, text] {
        HWND box = TopModal();
        // Has to be an assertion that leaves the step, because the lines below read through box.
        ASSERT_TRUE(box != nullptr && box->kind == headless::WindowKind::kMessageBox)
            << "no message box; expected \"" << text << "\"";
        EXPECT_EQ(box->text, text);
        EXPECT_EQ(box->caption, "ERROR");
        // The mask keeps the icon bits and drops the button set in the low four bits, so MB_OK |
        // MB_ICONHAND compares equal to MB_ICONHAND.
        EXPECT_EQ(box->type & 0xF0, MB_ICONHAND) << "the box shows no stop sign";
        EXPECT_EQ(box->owner, dialog.GetSafeHwnd());
        // Also guards the calls to front() below, which need a list that is not empty.
        ASSERT_EQ(box->controls.size(), 1u) << "one button";
        EXPECT_EQ(box->controls.front()->id, IDOK);
        EXPECT_EQ(box->controls.front()->caption, "OK");
        QueueForTop({.kind = Input::Kind::kClick, .id = IDOK});
    };
}

std::string TextOf(const CModalDialog &dialog, int id) {
    HWND control = dialog.GetDlgItem(id);
    if (control == nullptr) {
        ADD_FAILURE() << "no text control " << id;
        return {};
    }
    return control->caption;
}

// EXPECT_NE records the failure but does not return, so the result tests for null again. A missing
// control reads as unchecked and still fails the test.
bool IsChecked(const CModalDialog &dialog, int id) {
    HWND control = dialog.GetDlgItem(id);
    EXPECT_NE(control, nullptr) << "no button " << id;
    return control != nullptr && control->checked;
}

bool IsEnabled(const CModalDialog &dialog, int id) {
    HWND control = dialog.GetDlgItem(id);
    EXPECT_NE(control, nullptr) << "no control " << id;
    return control != nullptr && control->enabled;
}

bool IsShown(const CModalDialog &dialog) {
    HWND window = dialog.GetSafeHwnd();
    return window != nullptr && window->visible;
}

// Gives 0 both when no control has the focus and when the dialog has no window.
int FocusedControl(const CModalDialog &dialog) {
    HWND window = dialog.GetSafeHwnd();
    return window != nullptr && window->focus != nullptr ? window->focus->id : 0;
}

bool ControlsHaveWindows() {
    return true;
}

void PutText(CModalDialog &dialog, int id, const std::string &text) {
    HWND edit = dialog.GetDlgItem(id);
    ASSERT_NE(edit, nullptr) << "no edit field " << id;
    // Written directly and not queued, so the same step can read the field back at once.
    edit->caption = text;
}

// The owner is a frame of the system's own, which the dialog blocks.
struct TestOwner::Window {
    // A plain handle with no destructor behind it: TestOwner's destructor has to remove the
    // window.
    HWND handle = headless::CreateSystemWindow(headless::WindowKind::kFrame, nullptr);
};

TestOwner::TestOwner() : window_(std::make_unique<Window>()) {
    window_->handle->caption = "owner";
    window_->handle->visible = true;
    hwnd_ = window_->handle;
}

TestOwner::~TestOwner() {
    // The owner gives up its handle before the window behind it is removed, so hwnd_ does not
    // outlive what it points to.
    hwnd_ = nullptr;
    headless::RemoveSystemWindow(window_->handle);
}

bool IsShownOver(const CModalDialog &dialog, const TestOwner &owner) {
    return dialog.GetSafeHwnd() != nullptr && dialog.GetSafeHwnd()->owner == owner.GetSafeHwnd();
}

bool TakesInput(const TestOwner &owner) {
    return headless::TakesInput(owner.GetSafeHwnd());
}

std::string ShownCaption(const CModalDialog &dialog) {
    return dialog.GetSafeHwnd() != nullptr ? dialog.GetSafeHwnd()->caption : std::string();
}
