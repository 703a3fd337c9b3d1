// Plays a user's actions into a modal dialog, so that tests drive the dialogs through their
// real modal loops on the offscreen platform.
#pragma once

#include <Qt>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/wnd.h"

class CModalDialog;
class QWidget;

using Step = std::function<void()>;

// What RunModal returns for a dialog that it had to end itself.
inline constexpr int kAbandoned = -100;

// Runs DoModal, playing each step from the event loop that is current once the step before it
// has returned: a step that opens a message box hands the next step to the box's own loop.
// Fails the test when the dialog ends before its last step, or is still open after it; a
// dialog still open after a few seconds is ended with kAbandoned.
int RunModal(CModalDialog &dialog, std::vector<Step> steps);

// A user's actions on the running dialog.
Step TypeInto(CModalDialog &dialog, int id, std::string text);  // clicks, selects all, types
Step Click(CModalDialog &dialog, int id);
Step PressKey(Qt::Key key);  // to the focused control of the topmost modal window
Step CloseFromTitleBar();    // the close request a window manager sends
// Expects the error box with this text over the dialog, then clicks its OK.
Step DismissError(CModalDialog &dialog, std::string text);

// The text a control shows.
std::string TextOf(const CModalDialog &dialog, int id);

// A bare parent window for dialogs to block.
class TestOwner : public CWnd {
public:
    TestOwner();
    ~TestOwner() override;

private:
    std::unique_ptr<QWidget> window_;
};
