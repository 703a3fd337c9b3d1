// The signals that end a process (an interrupt, a hang-up, a termination, a broken pipe): they
// remove the temporaries of the files being written first, and while files are put in place
// they wait, so that the files of one run are replaced all together or not at all.
#pragma once

// While one lives, a signal that would end the process waits; the last one to go lets it end
// the process then. They may nest.
class HeldSignals {
public:
    HeldSignals();
    ~HeldSignals();
    HeldSignals(const HeldSignals &) = delete;
    HeldSignals &operator=(const HeldSignals &) = delete;
};
