// Stores into pixels that several threads may set alike at once.
#pragma once

#include <atomic>

#if defined(__cpp_lib_atomic_ref)
template <typename T>
using SharedRef = std::atomic_ref<T>;
#else
// The part of std::atomic_ref used here, for a standard library that lacks it, over the
// compiler's atomic built-ins that atomic_ref is made of.
template <typename T>
class SharedRef {
public:
    explicit SharedRef(T &value) : value_(&value) {}

    T load(std::memory_order order) const { return __atomic_load_n(value_, Order(order)); }
    void store(T value, std::memory_order order) const {
        __atomic_store_n(value_, value, Order(order));
    }
    T fetch_and(T bits, std::memory_order order) const {
        return __atomic_fetch_and(value_, bits, Order(order));
    }
    T fetch_or(T bits, std::memory_order order) const {
        return __atomic_fetch_or(value_, bits, Order(order));
    }
    // One order for success and failure, as atomic_ref derives the failure order (a relaxed
    // or acquire one stays itself).
    bool compare_exchange_weak(T &expected, T desired, std::memory_order order) const {
        const int failure = order == std::memory_order_acq_rel   ? __ATOMIC_ACQUIRE
                            : order == std::memory_order_release ? __ATOMIC_RELAXED
                                                                 : Order(order);
        return __atomic_compare_exchange_n(value_, &expected, desired, true, Order(order), failure);
    }

private:
    static constexpr int Order(std::memory_order order) {
        switch (order) {
            case std::memory_order_relaxed:
                return __ATOMIC_RELAXED;
            case std::memory_order_consume:
                return __ATOMIC_CONSUME;
            case std::memory_order_acquire:
                return __ATOMIC_ACQUIRE;
            case std::memory_order_release:
                return __ATOMIC_RELEASE;
            case std::memory_order_acq_rel:
                return __ATOMIC_ACQ_REL;
            case std::memory_order_seq_cst:
                break;
        }
        return __ATOMIC_SEQ_CST;
    }

    T *value_;
};
#endif

// A relaxed atomic store: a plain store on this machine, and free of data races when threads
// set one pixel alike. A pixel that already has its value is left alone, so that threads
// drawing over one area share its cache lines instead of taking them in turn.
template <typename T>
inline void StoreShared(T &pixel, T value) {
    const SharedRef<T> shared(pixel);
    if (shared.load(std::memory_order_relaxed) != value)
        shared.store(value, std::memory_order_relaxed);
}
