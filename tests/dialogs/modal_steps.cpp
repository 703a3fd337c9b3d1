/*
 * Keeps a test's script of dialog steps, hands them out in order and turns a hang, a dialog left
 * open or an early close into a test failure.
 */
#include "tests/dialogs/modal_steps.h"

#include <gtest/gtest.h>

#include <utility>

ModalSteps::ModalSteps(CModalDialog &dialog, std::vector<Step> steps,
                       std::function<void(CModalDialog &)> abandon)
    : dialog_(dialog), abandon_(std::move(abandon)), steps_(std::move(steps)) {
    // Counted before the closing check joins the list: Finish must not expect that check to have
    // run.
    given_ = steps_.size();
    steps_.push_back([this] {
        if (IsShown(dialog_)) {
            Abandon("the dialog is still open after the last step");
        }
    });
}

void ModalSteps::Abandon(const char *reason) {
    ADD_FAILURE() << reason;
    abandon_(dialog_);
}

void ModalSteps::PlayNextOrAbandon() {
    if (HasNext()) {
        TakeNext()();
    } else {
        Abandon("the dialog hung");
    }
}

void ModalSteps::Finish() {
    finished_ = true;
    if (next_ < given_) {
        ADD_FAILURE() << "the dialog closed before step " << next_ + 1 << " of " << given_;
    }
}
