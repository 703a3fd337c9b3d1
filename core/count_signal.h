// A counter that only grows, which threads wait on until it reaches a value.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

// Waiting spins briefly, in case the value is about to arrive, and then sleeps on a condition
// variable. A wake-up is a system call, and on a virtual machine an interrupt to another
// processor too, so a change wakes the sleepers only once it reaches the least value one of
// them waits for.
class CountSignal {
public:
    int64_t load() const { return value_.load(); }

    // The value must not go down, except through Reset.
    void store(int64_t value);
    void add(int64_t delta) { WakeFor(value_.fetch_add(delta) + delta); }

    // Returns once the value is at least target.
    void WaitFor(int64_t target);
    // The same, but gives up after about the given time: whether the value reached target.
    bool WaitFor(int64_t target, std::chrono::steady_clock::duration most);

    // Back to zero; only while no thread waits.
    void Reset() {
        value_.store(0);
        wakeAt_.store(INT64_MAX);
    }

private:
    void WakeFor(int64_t value);
    bool WaitUntil(int64_t target, std::optional<std::chrono::steady_clock::time_point> deadline);

    std::atomic<int64_t> value_{0};
    std::atomic<int64_t> wakeAt_{INT64_MAX};  // the least target of the sleepers
    std::mutex mutex_;
    std::condition_variable changed_;
};
