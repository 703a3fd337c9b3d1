// A team of helper threads that work through numbered chunks of a job together with the
// calling thread: in any order, or computed ahead and handed to the calling thread strictly
// in order. It knows nothing of what a chunk holds.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/count_signal.h"

template <typename Chunk>
class ChunkPipeline {
public:
    // The helpers start at once and wait for work, so that their start-up overlaps whatever
    // the caller prepares.
    explicit ChunkPipeline(int wanted)
        : ring_(size_t(std::clamp(4 * (HelpersPossible(wanted) + 1), 16, 256))),
          pools_(size_t(HelpersPossible(wanted) + 1)) {
        try {
            for (int t = 0; t < HelpersPossible(wanted); ++t)
                helpers_.emplace_back([this, t] { Help(t); });
        } catch (...) {
            Quit();  // a thread the system would not start leaves the others to end first
            throw;
        }
    }

    ~ChunkPipeline() { Quit(); }

    ChunkPipeline(const ChunkPipeline &) = delete;
    ChunkPipeline &operator=(const ChunkPipeline &) = delete;

    // The threads that work, this one included; this one is the last, threads() - 1.
    int threads() const { return int(helpers_.size()) + 1; }

    // Ends the phase under way early, from any of its threads: no thread takes another index,
    // and ForEach or InOrder returns once the calls under way have ended.
    void Stop() { Release(); }

    // Calls work(index, thread) once for every index below count, spread over all threads,
    // and returns once every call has ended. The first exception a call throws is thrown
    // here, after the other threads have stopped taking work.
    template <typename Work>
    void ForEach(int64_t count, Work &&work) {
        ForEach(count, work, nullptr, {});
    }

    // The same, and this thread also calls tick() after each call of work it makes and, once
    // no index is left, about every interval until the other threads have ended theirs: so
    // that it can do its own work now and then while the job runs, however long a job takes.
    template <typename Work>
    void ForEach(int64_t count, Work &&work, const std::function<void()> &tick,
                 std::chrono::steady_clock::duration interval) {
        next_.store(0);
        const int self = threads() - 1;
        RunPhase(
            [this, count, &work, &tick, self](int thread) {
                while (!stopped_.load()) {
                    const int64_t index = next_.fetch_add(1);
                    if (index >= count)
                        return;
                    work(index, thread);
                    if (tick && thread == self)
                        tick();
                }
            },
            tick, interval);
    }

    // Calls compute(index, chunk, thread) for every index below count on any thread, at
    // most a ring's length ahead of the delivery, and deliver(index, chunk) on this thread in
    // index order. Each thread computes into chunks of its own, which come back to it once
    // delivered and so stay in its cache. While the next chunk is not ready this thread
    // computes the next untaken one itself. An exception from either function is thrown
    // here once the helpers have stopped.
    template <typename Compute, typename Deliver>
    void InOrder(int64_t count, Compute &&compute, Deliver &&deliver) {
        next_.store(0);
        delivered_.Reset();
        for (Slot &slot : ring_)
            slot.ready.Reset();
        const int self = threads() - 1;
        RunPhase([&, self](int thread) {
            if (thread != self) {
                HelpInOrder(count, compute, thread);
                return;
            }
            for (int64_t index = 0; index < count && !stopped_.load(); ++index) {
                Slot &slot = SlotOf(index);
                while (slot.ready.load() != index + 1 && ComputeNext(count, compute, self)) {
                }
                slot.ready.WaitFor(index + 1);
                if (stopped_.load())
                    return;  // a helper failed
                deliver(index, static_cast<const Chunk &>(*slot.chunk));
                pools_[size_t(slot.owner)].Give(*slot.chunk);
                delivered_.store(index + 1);
            }
        });
    }

private:
    // A build without threads (WebAssembly without shared memory) has no helpers: the
    // calling thread does all the work.
    static constexpr int HelpersPossible([[maybe_unused]] int helpers) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
        return 0;
#else
        return helpers;
#endif
    }

    // The chunks of one thread.
    class Pool {
    public:
        Chunk &Take() {
            std::lock_guard lock(mutex_);
            if (free_.empty()) {
                all_.push_back(std::make_unique<Chunk>());
                return *all_.back();
            }
            Chunk *chunk = free_.back();
            free_.pop_back();
            return *chunk;
        }
        void Give(Chunk &chunk) {
            std::lock_guard lock(mutex_);
            free_.push_back(&chunk);
        }

    private:
        std::mutex mutex_;
        std::vector<Chunk *> free_;
        std::vector<std::unique_ptr<Chunk>> all_;
    };

    // Each slot holds chunks that are a ring's length apart, one at a time.
    struct Slot {
        Chunk *chunk = nullptr;
        int owner = 0;      // the thread whose pool the chunk belongs to
        CountSignal ready;  // one more than the index of the chunk held; 0 for none
    };

    Slot &SlotOf(int64_t index) {
        return ring_[size_t(index) % ring_.size()];
    }
    int64_t RingSize() const {
        return int64_t(ring_.size());
    }
    // A chunk's slot is free once the chunk a ring's length before it is delivered.
    bool SlotFree(int64_t index) const {
        return index < delivered_.load() + RingSize();
    }

    template <typename Compute>
    void ComputeInto(int64_t index, Compute &compute, int thread) {
        if (stopped_.load())
            return;
        Pool &pool = pools_[size_t(thread)];
        Chunk *chunk = nullptr;
        try {
            chunk = &pool.Take();
            compute(index, *chunk, thread);
        } catch (...) {
            if (chunk != nullptr)
                pool.Give(*chunk);
            Fail(std::current_exception());
            return;
        }
        Slot &slot = SlotOf(index);
        slot.chunk = chunk;
        slot.owner = thread;
        slot.ready.store(index + 1);
    }

    // Takes and computes the next chunk when its slot is free; false when there is none.
    template <typename Compute>
    bool ComputeNext(int64_t count, Compute &compute, int thread) {
        int64_t index = next_.load();
        if (index >= count || !SlotFree(index))
            return false;
        if (next_.compare_exchange_strong(index, index + 1))
            ComputeInto(index, compute, thread);
        return true;
    }

    template <typename Compute>
    void HelpInOrder(int64_t count, Compute &compute, int thread) {
        while (!stopped_.load()) {
            const int64_t index = next_.fetch_add(1);
            if (index >= count)
                return;
            // The ring is full when this thread is ahead of the delivery, which is then the
            // bottleneck: it waits until half the ring is free, so that the wake-ups of the
            // waiting threads come in bursts, not one a chunk.
            if (!SlotFree(index))
                delivered_.WaitFor(index - RingSize() / 2 + 1);
            ComputeInto(index, compute, thread);
        }
    }

    // Runs task(thread) on every thread and waits for all of them, calling tick about every
    // interval meanwhile when there is one.
    void RunPhase(std::function<void(int)> task, const std::function<void()> &tick = nullptr,
                  std::chrono::steady_clock::duration interval = {}) {
        task_ = std::move(task);
        failure_ = nullptr;
        stopped_.store(false);
        started_.store(++phase_);
        try {
            task_(threads() - 1);
        } catch (...) {
            Fail(std::current_exception());
        }
        const int64_t finished = phase_ * int64_t(helpers_.size());
        bool ticking = bool(tick);
        while (ticking && !finished_.WaitFor(finished, interval)) {
            try {
                tick();
            } catch (...) {
                Fail(std::current_exception());
                ticking = false;
            }
        }
        finished_.WaitFor(finished);
        if (failure_)
            std::rethrow_exception(failure_);
    }

    void Help(int thread) {
        for (int64_t phase = 1;; ++phase) {
            started_.WaitFor(phase);
            if (quit_.load())
                return;
            try {
                task_(thread);
            } catch (...) {
                Fail(std::current_exception());
            }
            finished_.add(1);
        }
    }

    void Quit() {
        quit_.store(true);
        started_.store(phase_ + 1);
        for (std::thread &helper : helpers_)
            helper.join();
    }

    // Keeps the first failure and ends the phase.
    void Fail(std::exception_ptr failure) {
        {
            std::lock_guard lock(failureMutex_);
            if (!failure_)
                failure_ = failure;
        }
        Release();
    }

    // Releases every thread that waits within the phase.
    void Release() {
        // Stopped first: a thread woken by what follows sees it.
        stopped_.store(true);
        delivered_.store(kReleased);
        for (Slot &slot : ring_)
            slot.ready.store(kReleased);
    }

    static constexpr int64_t kReleased = INT64_MAX / 2;  // past every index

    std::function<void(int)> task_;
    int64_t phase_ = 0;
    CountSignal started_;   // the phase the helpers are to run
    CountSignal finished_;  // the phases the helpers have ended, summed over the helpers
    CountSignal delivered_;
    std::atomic<int64_t> next_{0};  // the next index to take
    std::atomic<bool> stopped_{false};
    std::atomic<bool> quit_{false};
    std::mutex failureMutex_;
    std::exception_ptr failure_;
    std::vector<Slot> ring_;
    std::vector<Pool> pools_;
    std::vector<std::thread> helpers_;
};
