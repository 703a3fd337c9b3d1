// The chunk pipeline on its own: every index once, delivery in order, bounded run-ahead, and
// failures on any thread ending a phase cleanly.
#include "core/chunk_pipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The index starts at -1, which no chunk has, so a slot delivered without being computed fails the
// comparison.
struct Numbered {
    int64_t index = -1;
    int thread = -1;
};

TEST(ChunkPipeline, DeliversEveryChunkOnceInOrderWithTheRunAheadBounded) {
    for (int helpers : {0, 1, 3, 7}) {
        // One pipeline runs all four counts in turn, so a phase must also start properly after an
        // earlier one, including the empty phase.
        ChunkPipeline<Numbered> pipeline(helpers);
        for (int64_t count : {0, 1, 5, 3000}) {
            SCOPED_TRACE(testing::Message() << helpers << " helpers, " << count << " chunks");
            std::atomic<int64_t> delivered{0};
            std::atomic<int64_t> mostAhead{0};
            std::vector<int64_t> order;
            std::vector<std::atomic<int>> computedOn(size_t(pipeline.threads()));
            pipeline.InOrder(
                count,
                [&](int64_t index, Numbered &chunk, int thread) {
                    // Here delivered is the number of chunks handed over so far, so the difference
                    // is how far this chunk runs ahead of delivery.
                    const int64_t ahead = index - delivered.load();
                    int64_t most = mostAhead.load();
                    // Keeps the maximum across threads without a lock. A failed exchange reloads
                    // most, and the loop ends once the recorded value is at least this thread's.
                    while (ahead > most && !mostAhead.compare_exchange_weak(most, ahead)) {
                    }
                    computedOn[size_t(thread)].fetch_add(1);
                    chunk = {index, thread};
                },
                [&](int64_t index, const Numbered &chunk) {
                    EXPECT_EQ(chunk.index, index);
                    // A plain vector without a lock, so this relies on deliveries never
                    // overlapping.
                    order.push_back(index);
                    delivered.store(index + 1);
                });
            ASSERT_EQ(order.size(), size_t(count));
            for (int64_t i = 0; i < count; ++i)
                ASSERT_EQ(order[size_t(i)], i);
            int computed = 0;
            for (auto &n : computedOn)
                computed += n.load();
            EXPECT_EQ(computed, count);
            // The ring holds at most 256 chunks, one per slot.
            EXPECT_LT(mostAhead.load(), 256);
        }
    }
}

TEST(ChunkPipeline, ForEachCallsEveryIndexOnce) {
    ChunkPipeline<Numbered> pipeline(5);
    for (int64_t count : {0, 1, 10000}) {
        // Sized at construction because atomics can be neither copied nor moved, which rules out
        // growing the vector later.
        std::vector<std::atomic<int>> calls(static_cast<size_t>(count));
        pipeline.ForEach(count, [&](int64_t index, int thread) {
            EXPECT_GE(thread, 0);
            EXPECT_LT(thread, pipeline.threads());
            calls[size_t(index)].fetch_add(1);
        });
        for (auto &c : calls)
            ASSERT_EQ(c.load(), 1);
    }
}

TEST(ChunkPipeline, AFailingHelperEndsThePhaseWithItsException) {
    ChunkPipeline<Numbered> pipeline(3);
    // The calling thread has the highest number; the helpers are numbered below it.
    const int self = pipeline.threads() - 1;
    std::atomic<bool> thrown{false};
    EXPECT_THROW(pipeline.InOrder(
                     100000,
                     [&](int64_t, Numbered &, int thread) {
                         if (thread != self) {
                             thrown.store(true);
                             throw std::runtime_error("helper failed");
                         }
                         // This thread waits for a helper to fail, so that one does.
                         while (!thrown.load())
                             std::this_thread::yield();
                     },
                     [](int64_t, const Numbered &) {}),
                 std::runtime_error);

    std::atomic<bool> forEachThrown{false};
    // Throws another type than the phase before, so the earlier exception turning up again would
    // not pass for this one.
    EXPECT_THROW(pipeline.ForEach(100000,
                                  [&](int64_t, int thread) {
                                      if (thread != self) {
                                          forEachThrown.store(true);
                                          throw std::logic_error("helper failed");
                                      }
                                      while (!forEachThrown.load())
                                          std::this_thread::yield();
                                  }),
                 std::logic_error);

    // The pipeline works on afterwards.
    int64_t delivered = 0;
    // Two phases have just been broken off. Indices must start from 0 again and all 50 chunks
    // arrive, with nothing left over in the ring.
    pipeline.InOrder(
        50, [](int64_t index, Numbered &chunk, int) { chunk.index = index; },
        [&](int64_t index, const Numbered &chunk) {
            EXPECT_EQ(chunk.index, index);
            ++delivered;
        });
    EXPECT_EQ(delivered, 50);
}

// With no helpers the calling thread both computes and delivers, so the failure has to end its own
// loop as well as stop other threads.
TEST(ChunkPipeline, AFailingDeliveryStopsTheHelpers) {
    for (int helpers : {0, 4}) {
        ChunkPipeline<Numbered> pipeline(helpers);
        std::atomic<int64_t> computed{0};
        const int64_t count = 1000000;
        EXPECT_THROW(pipeline.InOrder(
                         count, [&](int64_t, Numbered &, int) { computed.fetch_add(1); },
                         [](int64_t index, const Numbered &) {
                             if (index == 10)
                                 throw std::runtime_error("surface gone");
                         }),
                     std::runtime_error);
        // Nothing ran far past the failure, and the phase is over: nothing runs on.
        const int64_t after = computed.load();
        // Chunks 0 to 9 are delivered before the throw. A full ring of 256 and one chunk for each
        // helper may come on top, so with four helpers at most 269 of the million are computed.
        EXPECT_LT(after, 10 + 256 + helpers);
        std::this_thread::yield();
        // A helper still at work after the phase has returned could move the count between the two
        // readings.
        EXPECT_EQ(computed.load(), after);
    }
}

// There is nothing to expect here: the test passes when the destructors return, both for a
// pipeline that never had work and for one whose helpers have been through a phase.
TEST(ChunkPipeline, ShutsDownIdleOrUsed) {
    for (int helpers : {0, 1, 15}) {
        ChunkPipeline<Numbered> idle(helpers);
        ChunkPipeline<Numbered> used(helpers);
        used.ForEach(100, [](int64_t, int) {});
    }
}

}  // namespace

namespace {

// The calling thread and the helpers wait for each other in turn. The caller holds back its work
// until a helper has an index, and that helper then keeps its index until enough ticks have come,
// so the phase cannot end before the caller has ticked while idle.
TEST(ChunkPipeline, TicksOnTheCallingThreadAfterItsWorkAndWhileTheHelpersFinish) {
    ChunkPipeline<Numbered> pipeline(3);
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> ticks{0};
    std::atomic<int> callerWork{0};
    std::atomic<bool> helperHolds{false};
    std::atomic<bool> otherThread{false};
    constexpr int kTicksWhileWaiting = 5;
    // The bound of each wait only keeps a failure from hanging.
    const auto waitUntil = [](auto done) {
        for (int spin = 0; spin < 100000 && !done(); ++spin)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    };
    pipeline.ForEach(
        64,
        [&](int64_t, int thread) {
            if (thread == pipeline.threads() - 1) {
                // Without this wait the calling thread might take all 64 indices itself, leaving
                // no helper holding one when it runs out of work.
                waitUntil([&] { return helperHolds.load(); });
                callerWork.fetch_add(1);
                return;
            }
            // A helper holds its first index until the calling thread, out of work, has
            // ticked on its own: it ticks after its work, so only waiting puts the ticks ahead.
            static thread_local bool first = true;
            // The flag exists once for each thread, and the exchange returns true just the first
            // time, so later indices pass straight through.
            if (std::exchange(first, false)) {
                helperHolds = true;
                // One tick after each piece of work makes the two counts equal. If the caller did
                // 10 pieces, the helper waits for 15 ticks, and the last five must come from
                // waiting.
                waitUntil([&] { return ticks.load() >= callerWork.load() + kTicksWhileWaiting; });
            }
        },
        [&] {
            // Once set, the flag stays set, so a single tick on a wrong thread is still seen after
            // the phase.
            otherThread = otherThread || std::this_thread::get_id() != caller;
            ticks.fetch_add(1);
        },
        std::chrono::milliseconds(1));
    EXPECT_FALSE(otherThread.load());
    // Makes sure the caller did some work; otherwise the next check could be met by idle ticks
    // alone.
    EXPECT_GE(callerWork.load(), 1);
    EXPECT_GE(ticks.load(), callerWork.load() + kTicksWhileWaiting);
}

}  // namespace
