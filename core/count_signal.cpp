#include "core/count_signal.h"

namespace {
constexpr int kSpins = 256;

// Tells the processor that this is a spin-wait loop, where it has an instruction for that.
inline void SpinPause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    __asm__ volatile("yield");
#endif
}
}  // namespace

void CountSignal::store(int64_t value) {
    value_.store(value);
    WakeFor(value);
}

void CountSignal::WakeFor(int64_t value) {
    if (value >= wakeAt_.load()) {
        // Under the lock, so that no waiter is between its last look and going to sleep.
        std::lock_guard lock(mutex_);
        wakeAt_.store(INT64_MAX);
        changed_.notify_all();
    }
}

void CountSignal::WaitFor(int64_t target) {
    WaitUntil(target, std::nullopt);
}

bool CountSignal::WaitFor(int64_t target, std::chrono::steady_clock::duration most) {
    return WaitUntil(target, std::chrono::steady_clock::now() + most);
}

bool CountSignal::WaitUntil(int64_t target,
                            std::optional<std::chrono::steady_clock::time_point> deadline) {
    for (int spin = 0; spin < kSpins; ++spin) {
        if (value_.load() >= target)
            return true;
        SpinPause();
    }
    std::unique_lock lock(mutex_);
    while (value_.load() < target) {
        // Asks for a wake-up at target, then looks again: a store that came in between
        // either sees the request or is seen here. A request left by a waiter that gave up
        // costs one needless wake-up at most.
        int64_t wakeAt = wakeAt_.load();
        while (target < wakeAt && !wakeAt_.compare_exchange_weak(wakeAt, target)) {
        }
        if (value_.load() >= target)
            return true;
        if (!deadline) {
            changed_.wait(lock);
        } else if (changed_.wait_until(lock, *deadline) == std::cv_status::timeout) {
            return value_.load() >= target;
        }
    }
    return true;
}
