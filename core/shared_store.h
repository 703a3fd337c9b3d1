// Stores into pixels that several threads may set alike at once.
#pragma once

#include <atomic>

// A relaxed atomic store: a plain store on this machine, and free of data races when threads
// set one pixel alike. A pixel that already has its value is left alone, so that threads
// drawing over one area share its cache lines instead of taking them in turn.
template <typename T>
inline void StoreShared(T &pixel, T value) {
    const std::atomic_ref<T> shared(pixel);
    if (shared.load(std::memory_order_relaxed) != value)
        shared.store(value, std::memory_order_relaxed);
}
