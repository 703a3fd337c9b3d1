// A request that a long computation stop early: made on any thread, seen by the computation
// between its steps.
#pragma once

#include <atomic>

class Cancellation {
public:
    void Request() { requested_.store(true, std::memory_order_relaxed); }
    bool requested() const { return requested_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> requested_{false};
};
