// Plays a user's actions into a modal dialog, so that tests drive the dialogs through their
// real modal loops on the offscreen platform.
#pragma once

#include <gtest/gtest.h>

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

// A user's actions on the topmost modal window, its controls named by id.
Step TypeInto(int id, std::string text);  // clicks into the field, selects all, types
Step Click(int id);
Step FocusOn(int id);        // as the Tab key would
Step PressKey(Qt::Key key);  // to the focused control
Step CloseFromTitleBar();    // the close request a window manager sends
// Expects the error box with this text over the dialog, then clicks its OK.
Step DismissError(CModalDialog &dialog, std::string text);

// The text a control shows.
std::string TextOf(const CModalDialog &dialog, int id);

// Each test starts and ends with the settings at their defaults.
class FreshSettingsTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// Names a parameterised case after its `name` field.
struct CaseName {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case> &info) const {
        return info.param.name;
    }
};

// A bare parent window for dialogs to block.
class TestOwner : public CWnd {
public:
    TestOwner();
    ~TestOwner() override;

private:
    std::unique_ptr<QWidget> window_;
};
