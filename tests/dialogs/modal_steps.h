// The part of RunModal (dialog_driver.h) that every backend's driver shares: the test's steps
// in order, then one that fails the test if the dialog is still open after them, and the check
// that the dialog did not close before its last step. The driver plays the steps from its
// system's loops.
#pragma once

#include <functional>
#include <vector>

#include "tests/dialogs/dialog_driver.h"

class ModalSteps {
public:
    // abandon ends whatever boxes are open over the dialog, then the dialog, with kAbandoned.
    ModalSteps(CModalDialog &dialog, std::vector<Step> steps,
               std::function<void(CModalDialog &)> abandon);
    // Its last step refers to it: it stays where it was made.
    ModalSteps(const ModalSteps &) = delete;
    ModalSteps &operator=(const ModalSteps &) = delete;

    // Whether a step is left to play while the dialog runs.
    bool HasNext() const { return !finished_ && next_ < steps_.size(); }
    // The next step, for the caller to play.
    Step TakeNext() { return steps_[next_++]; }
    // Ends the dialog the script could not finish, failing the test with the reason.
    void Abandon(const char *reason);
    // For a loop that asks for input when it has none: plays the next step, or, with none left,
    // ends the dialog that has hung, as no input will ever come.
    void PlayNextOrAbandon();

    // Once DoModal has returned: no step plays after it, and the test fails when the dialog
    // closed before its last step.
    void Finish();

private:
    CModalDialog &dialog_;
    std::function<void(CModalDialog &)> abandon_;
    std::vector<Step> steps_;
    size_t given_ = 0;  // how many the test gave, before the closing check
    size_t next_ = 0;
    bool finished_ = false;
};
