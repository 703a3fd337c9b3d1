// The polling loop of process.h.
#pragma once

#include <thread>

template <typename Poll>
bool WaitUntil(std::chrono::milliseconds timeout, Poll &&poll, std::chrono::milliseconds interval) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (poll()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(interval);
    }
}
