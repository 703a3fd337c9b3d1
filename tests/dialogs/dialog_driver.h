// Plays a user's actions into a modal dialog, so that tests drive the dialogs through their
// real modal loops. The header names no toolkit: each backend implements it once, in
// tests/dialogs/BACKEND/dialog_driver.cpp, the way that backend's user input arrives.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/wnd.h"
#include "tests/support/case_name.h"

class CModalDialog;

using Step = std::function<void()>;

// What RunModal returns for a dialog that it had to end itself.
inline constexpr int kAbandoned = -100;

// Runs DoModal, playing each step from the event loop that is current once the step before it
// has returned: a step that opens a message box hands the next step to the box's own loop.
// Fails the test when the dialog ends before its last step, or is still open after it; a
// dialog still open after a few seconds is ended with kAbandoned.
int RunModal(CModalDialog &dialog, std::vector<Step> steps);

// The keys a user presses in a dialog.
enum class Key { kReturn, kEscape, kSpace, kTab };

// A user's actions on the topmost modal window, its controls named by id.
Step TypeInto(int id, std::string text);  // clicks into the field, selects all, types
Step Click(int id);
Step FocusOn(int id);             // as the Tab key would
Step TypeKeys(std::string text);  // into the focused control, as it stands
// Waits until the topmost modal window has the keyboard, as a desktop gives it to a window
// that opens.
Step AwaitKeyboard();
Step PressKey(Key key);    // to the focused control
Step CloseFromTitleBar();  // the close request a window manager sends
// Expects the error box with this text over the dialog, then clicks its OK.
Step DismissError(CModalDialog &dialog, std::string text);

// What the running dialog shows. Texts are UTF-8.
std::string TextOf(const CModalDialog &dialog, int id);
bool IsChecked(const CModalDialog &dialog, int id);
bool IsEnabled(const CModalDialog &dialog, int id);
bool IsShown(const CModalDialog &dialog);
// The id of the control that has the focus; 0 for none.
int FocusedControl(const CModalDialog &dialog);
// Puts this text into the field as a paste would, whatever the layer's 8-bit calls allow.
void PutText(CModalDialog &dialog, int id, const std::string &text);
// Whether the controls are windows of the system's, which GetDlgItem gives (not on the page).
bool ControlsHaveWindows();

// Each test starts and ends with the settings at their defaults.
class FreshSettingsTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// A bare parent window for dialogs to block.
class TestOwner : public CWnd {
public:
    TestOwner();
    ~TestOwner() override;

private:
    struct Window;
    std::unique_ptr<Window> window_;
};

// The system's view of a running dialog and its owner, for modal_dialog_owner_test.cpp, which
// every driver but Qt's builds: whether the dialog is the owner's and shows over it, whether
// the owner takes the user's input, and the dialog's caption as shown.
bool IsShownOver(const CModalDialog &dialog, const TestOwner &owner);
bool TakesInput(const TestOwner &owner);
std::string ShownCaption(const CModalDialog &dialog);
