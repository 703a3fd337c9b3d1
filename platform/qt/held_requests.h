// What a frame window does with requests that come while it cannot act on them: a close
// request, or its system window's destruction from outside, while the program is busy with the
// window or a modal window blocks it. The watches that catch such requests (blocked_close,
// outside_destruction) reach a frame through this, so that they need not know the frame.
#pragma once

class HeldRequests {
public:
    // A close request came while the program was busy: handled once it is not.
    virtual void AskToClose() = 0;
    // Whether a modal window blocks the window.
    virtual bool blocked() const = 0;
    // A close request that came while a modal window blocks the window: handled once none does.
    virtual void HoldClose() = 0;
    // The same for the system window's destruction from outside.
    virtual void HoldDestruction() = 0;

protected:
    ~HeldRequests() = default;
};
