#include "core/grid_engine.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/grid_kernels.h"
#include "core/multiple_of.h"
#include "core/renderer.h"

namespace {

using namespace grid;

// Sines and cosines of the grid angles (i / N) * GRID_HALF_TURN, shared by rows (phi) and
// columns (theta), and the column terms R sin(theta) and R cos(theta) of every cell.
struct GridTables {
    std::vector<double> sinAngle, cosAngle, rSin, rCos;

    GridTables(int32_t n, double radius)
        : sinAngle(size_t(n)), cosAngle(size_t(n)), rSin(size_t(n)), rCos(size_t(n)) {
        const double dn = static_cast<double>(n);
        for (int32_t k = 0; k < n; ++k) {
            const double angle = (static_cast<double>(k) / dn) * GRID_HALF_TURN;
            sinAngle[k] = std::sin(angle);
            cosAngle[k] = std::cos(angle);
            rSin[k] = radius * sinAngle[k];
            rCos[k] = radius * cosAngle[k];
        }
    }
};

// How far from the centre a projected cell can land, when that is bounded. The sphere's
// silhouette seen from the eye has the radius 1200 R / sqrt(150^2 - R^2) on the screen, and
// every visible point projects inside it; the margin covers the rounding of the steps.
int64_t ProjectionBound(double radius) {
    const double r = std::fabs(radius);
    if (!(r < 149.0)) {
        return INT64_MAX;
    }
    return int64_t(PROJECTION_SCALE * r / std::sqrt(EYE_DISTANCE * EYE_DISTANCE - r * r)) + 4;
}

// Colours by pixel. A cell's colour depends only on its pixel and the settings, so where the
// pixels the grid can reach are fewer than its cells, every one of them is worked out once,
// up front, into a square table; otherwise each cell is worked out as it comes. Sines of the
// integer coordinates that occur come from a table either way.
class ColourTable {
public:
    // Fills the table on the given number of threads when it is large enough to pay.
    ColourTable(const EggSettingsRecord &settings, int64_t bound, int32_t n, int threads,
                const RowKernels &kernels)
        : alpha_(settings.alpha),
          multiple_(settings.modulus),
          sine_(settings.equation == EQUATION_SINE) {
        if (sine_) {
            sineHalf_ = int32_t(std::min<int64_t>(bound, kMaxSineHalf));
            sines_.resize(size_t(2 * sineHalf_ + 1));
            for (int32_t k = -sineHalf_; k <= sineHalf_; ++k) {
                sines_[size_t(k + sineHalf_)] = std::sin(static_cast<double>(k));
            }
        }
        const int64_t side = 2 * bound + 1;
        if (bound <= kMaxHalf && side * side <= int64_t(n) * n) {
            red_.half = int32_t(bound);
            red_.side = int32_t(side);
            red_.stride = (red_.side + 31) / 32 * 32;
            words_.resize(size_t(red_.stride / 32) * size_t(side));
            red_.words = words_.data();
            FillRows(threads, kernels);
        }
    }

    // The table, whose square is [-half, half] in both directions; side 0 when there is none.
    const RedBits &table() const { return red_; }

    bool IsRed(int32_t px, int32_t py) const {
        const double v = sine_ ? Sine(py) + Sine(px) : EquationValue(px, py, EQUATION_SQUARES);
        return multiple_(TruncateToInt(v * alpha_));
    }
    COLORREF Compute(int32_t px, int32_t py) const {
        return IsRed(px, py) ? COLOUR_RED : COLOUR_WHITE;
    }

private:
    static constexpr int64_t kMaxHalf = 1023;  // a table of at most 512 KB
    static constexpr int32_t kCellsPerThread = 1 << 20;

    // Each thread takes every threads-th row, so that all get a like share of the square; a
    // row starts a word, so no two threads write the same one. The square lies inside the
    // table of sines.
    void FillRows(int threads, const RowKernels &kernels) {
        const int32_t side = red_.side, half = red_.half;
        threads = std::clamp(int(int64_t(side) * side / kCellsPerThread), 1, threads);
        auto fill = [this, threads, side, half, &kernels](int first) {
            std::vector<uint8_t> red(size_t(red_.stride), 0);
            const double *columnSines = sine_ ? sines_.data() + (sineHalf_ - half) : nullptr;
            const RedRow redRow = sine_ ? kernels.sineRedRow : kernels.squaresRedRow;
            for (int32_t row = first; row < side; row += threads) {
                const int32_t py = row - half;
                const double rowSine = sine_ ? sines_[size_t(py + sineHalf_)] : 0.0;
                if (!redRow(columnSines, rowSine, py, half, side, alpha_, multiple_, red.data())) {
                    for (int32_t column = 0; column < side; ++column)
                        red[size_t(column)] = IsRed(column - half, py);
                }
                PackBits(red.data(), red_.stride,
                         words_.data() + size_t(row) * size_t(red_.stride / 32));
            }
        };
        std::vector<std::jthread> helpers;
        for (int t = 1; t < threads; ++t)
            helpers.emplace_back(fill, t);
        fill(0);
    }
    static constexpr int64_t kMaxSineHalf = 1 << 16;

    double Sine(int32_t k) const {
        if (k >= -sineHalf_ && k <= sineHalf_) {
            return sines_[size_t(k + sineHalf_)];
        }
        return std::sin(static_cast<double>(k));
    }

    double alpha_;
    MultipleOf multiple_;
    bool sine_;
    int32_t sineHalf_ = -1;
    std::vector<double> sines_;
    RedBits red_;
    std::vector<uint32_t> words_;
};

// Everything one draw's cells need, shared by the threads that compute them.
class GridJob {
public:
    GridJob(const EggSettingsRecord &settings, double radius, int threads)
        : n_(settings.resolution),
          kernels_(ActiveKernels()),
          tables_(n_, radius),
          colours_(settings, ProjectionBound(radius), n_, threads, kernels_),
          rowsPerChunk_(RowsPerChunk(n_)),
          chunks_(Chunks(n_)) {}

    int32_t chunks() const { return chunks_; }
    static int32_t RowsPerChunk(int32_t n) {
        return std::max<int32_t>(1, int32_t(kCellsPerChunk / n));
    }
    static int32_t Chunks(int32_t n) { return (n + RowsPerChunk(n) - 1) / RowsPerChunk(n); }

    // Fills out with the cells of one chunk of rows, in grid order, and returns how many there
    // are; row holds one row.
    uint32_t ComputeChunk(int32_t chunk, Entries &out, std::vector<int32_t> &row) const {
        const size_t n = size_t(n_);
        const int32_t first = chunk * rowsPerChunk_;
        const int32_t last = std::min(n_, first + rowsPerChunk_);
        const size_t cells = size_t(last - first) * n;
        // Room for one vector past the last cell, which the wide kernels may write.
        out.x.Reserve(cells + kPadding);
        out.y.Reserve(cells + kPadding);
        out.repeat.Reserve(cells + kPadding);
        out.count = 0;
        row.resize(2 * n);
        int32_t *px = row.data();
        int32_t *py = row.data() + n;
        for (int32_t i = first; i < last; ++i) {
            const double *rSin = tables_.rSin.data(), *rCos = tables_.rCos.data();
            if (!kernels_.projectRow(rSin, rCos, n_, tables_.cosAngle[i], tables_.sinAngle[i], px,
                                     py))
                kernels_.projectRowAnyValue(rSin, rCos, n_, tables_.cosAngle[i],
                                            tables_.sinAngle[i], px, py);
            kernels_.appendCells(px, py, n_, uint32_t(size_t(i - first) * n), out);
        }
        FinishRepeats(out, uint32_t(cells));

        const int32_t entries = int32_t(out.count);
        out.colour.Reserve(out.count);
        out.bounds[0] = out.bounds[2] = INT32_MAX;
        out.bounds[1] = out.bounds[3] = INT32_MIN;
        kernels_.widenBounds(out.x.data(), out.y.data(), entries, out.bounds);
        COLORREF *colour = out.colour.data();
        if (colours_.table().side == 0) {
            for (int32_t k = 0; k < entries; ++k)
                colour[k] = colours_.Compute(out.x[k], out.y[k]);
        } else if (kernels_.lookUpColours(out.x.data(), out.y.data(), entries, colours_.table(),
                                          colour)) {
            for (int32_t k = 0; k < entries; ++k) {
                if (colour[k] == 0)
                    colour[k] = colours_.Compute(out.x[k], out.y[k]);
            }
        }
        return uint32_t(cells);
    }

    const RowKernels &kernels() const { return kernels_; }

private:
    static constexpr int64_t kCellsPerChunk = 1 << 14;  // a chunk stays in the L2 cache
    static constexpr size_t kPadding = 16;

    int32_t n_;
    const RowKernels &kernels_;
    GridTables tables_;
    ColourTable colours_;
    int32_t rowsPerChunk_;
    int32_t chunks_;
};

// A chunk as it passes from the thread that computed it to the one that delivers it. Data
// moved between cores costs more than it takes to compute, so entries whose pixels fit in 16
// bits each way and counts in 15, as nearly all do, travel narrow: 6 bytes each, not 16.
struct Chunk {
    Entries wide;  // when not narrow
    Buffer<int16_t> x, y;
    Buffer<uint16_t> repeatRed;
    size_t count = 0;
    int32_t bounds[4] = {};
    bool narrow = false;

    void *pool = nullptr;  // the pool the buffer goes back to

    // Holds what was computed into entries: narrowed, or else by swapping the buffers.
    void Hold(Entries &entries, uint32_t cells, const RowKernels &kernels) {
        narrow = cells <= kRedBit - 1 && entries.bounds[0] >= INT16_MIN &&
                 entries.bounds[1] <= INT16_MAX && entries.bounds[2] >= INT16_MIN &&
                 entries.bounds[3] <= INT16_MAX;
        if (!narrow) {
            std::swap(wide, entries);
            return;
        }
        count = entries.count;
        std::copy_n(entries.bounds, 4, bounds);
        x.Reserve(count);
        y.Reserve(count);
        repeatRed.Reserve(count);
        kernels.narrowEntries(entries.x.data(), entries.y.data(), entries.colour.data(),
                              entries.repeat.data(), count, x.data(), y.data(), repeatRed.data());
    }

    // The entries held, widened into spare when narrow.
    const Entries &Open(Entries &spare, const RowKernels &kernels) const {
        if (!narrow)
            return wide;
        spare.x.Reserve(count);
        spare.y.Reserve(count);
        spare.colour.Reserve(count);
        spare.repeat.Reserve(count);
        kernels.widenEntries(x.data(), y.data(), repeatRed.data(), count, spare.x.data(),
                             spare.y.data(), spare.colour.data(), spare.repeat.data());
        spare.count = count;
        std::copy_n(bounds, 4, spare.bounds);
        return spare;
    }
};

// A counter that only grows, which threads wait on until it reaches a value. Waiting spins
// briefly, in case the value is about to arrive, and then sleeps on a condition variable. A
// wake-up is a system call, and on a virtual machine an interrupt to another processor too,
// so a change wakes the sleepers only once it reaches the least value one of them waits for.
class Signal {
public:
    int32_t load() const { return value_.load(); }

    void store(int32_t value) {
        value_.store(value);
        if (value >= wakeAt_.load()) {
            // Under the lock, so that no waiter is between its last look and going to sleep.
            std::lock_guard lock(mutex_);
            wakeAt_.store(INT32_MAX);
            changed_.notify_all();
        }
    }

    // Returns once the value is at least target.
    void WaitFor(int32_t target) {
        for (int spin = 0; spin < kSpins; ++spin) {
            if (value_.load() >= target)
                return;
            __builtin_ia32_pause();
        }
        std::unique_lock lock(mutex_);
        while (value_.load() < target) {
            // Asks for a wake-up at target, then looks again: a store that came in between
            // either sees the request or is seen here.
            int32_t wakeAt = wakeAt_.load();
            while (target < wakeAt && !wakeAt_.compare_exchange_weak(wakeAt, target)) {
            }
            if (value_.load() >= target)
                return;
            changed_.wait(lock);
        }
    }

private:
    static constexpr int kSpins = 256;

    std::atomic<int32_t> value_{0};
    std::atomic<int32_t> wakeAt_{INT32_MAX};  // the least target of the sleepers
    std::mutex mutex_;
    std::condition_variable changed_;
};

// Plays the chunks onto the surface strictly in order. Helpers compute the chunks in turn
// into a ring of slots, deep enough that no thread waits on another for long and shallow
// enough that the buffers it cycles through stay in the caches; this thread
// delivers them, and while the next one is not ready it computes the next untaken chunk
// itself, so with no helpers it does all the work. Every thread writes its chunks into
// buffers of its own, which come back to it once delivered and so stay in its cache, and the
// ring bounds the memory whatever the resolution.
class ChunkPipeline {
public:
    // The helpers start at once and wait for the job, so that their start-up overlaps the
    // building of its tables.
    explicit ChunkPipeline(int helpers)
        : ring_(size_t(std::min(std::max(16, 4 * (helpers + 1)), 256))),
          pools_(size_t(helpers + 1)) {
        for (int t = 0; t < helpers; ++t)
            helpers_.emplace_back([this, t] { Help(pools_[size_t(t)]); });
    }

    ~ChunkPipeline() {
        // Also on an exception from the surface: release every waiting helper and join them.
        stopped_.store(true);
        started_.store(1);
        delivered_.store(INT32_MAX / 2);
    }

    void Start(const GridJob &job) {
        job_ = &job;
        started_.store(1);
    }

    // Returns the pixel of the last cell.
    IntPoint PlayOnto(DrawingSurface &surface) {
        if (helpers_.empty()) {
            for (int32_t n = 0; n < job_->chunks(); ++n) {
                job_->ComputeChunk(n, entries_, row_);
                surface.SetPixels(entries_.run());
            }
            return LastPixel(entries_);
        }
        IntPoint last{};
        for (int32_t chunk = 0; chunk < job_->chunks(); ++chunk) {
            // Compute rather than wait while there is a chunk nobody has taken.
            while (SlotOf(chunk).ready.load() != chunk + 1 && ComputeNext(pools_.back(), row_)) {
            }
            WaitForChunk(chunk);
            Chunk &cells = *SlotOf(chunk).cells;
            const Entries &entries = cells.Open(entries_, job_->kernels());
            surface.SetPixels(entries.run());
            last = LastPixel(entries);
            static_cast<Pool *>(cells.pool)->Give(cells);
            delivered_.store(chunk + 1);
        }
        return last;
    }

private:
    // The buffers of one helper: those delivered come back to it, so that each stays in its
    // cache and the helper touches new memory only while it runs ahead.
    class Pool {
    public:
        Chunk &Take() {
            std::lock_guard lock(mutex_);
            if (free_.empty()) {
                all_.push_back(std::make_unique<Chunk>());
                all_.back()->pool = this;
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
        Chunk *cells = nullptr;
        Signal ready;  // one more than the chunk cells holds; 0 for none
    };

    size_t RingIndex(int32_t chunk) const { return size_t(chunk) % ring_.size(); }
    Slot &SlotOf(int32_t chunk) { return ring_[RingIndex(chunk)]; }

    static IntPoint LastPixel(const Entries &entries) {
        return {entries.x.data()[entries.count - 1], entries.y.data()[entries.count - 1]};
    }

    // A chunk's slot is free once the chunk a ring's length before it is delivered.
    bool SlotFree(int32_t chunk) const { return chunk < delivered_.load() + RingSize(); }
    int32_t RingSize() const { return int32_t(ring_.size()); }

    void WaitForChunk(int32_t chunk) { SlotOf(chunk).ready.WaitFor(chunk + 1); }

    // On this thread, which delivers the chunk itself: no need to narrow it.
    void Compute(int32_t chunk, Pool &pool, std::vector<int32_t> &row) {
        Chunk &cells = pool.Take();
        job_->ComputeChunk(chunk, cells.wide, row);
        cells.narrow = false;
        Slot &slot = SlotOf(chunk);
        slot.cells = &cells;
        slot.ready.store(chunk + 1);
    }

    // Takes and computes the next chunk when its slot is free; false when there is none.
    bool ComputeNext(Pool &pool, std::vector<int32_t> &row) {
        int32_t chunk = next_.load();
        if (chunk >= job_->chunks() || !SlotFree(chunk))
            return false;
        if (next_.compare_exchange_strong(chunk, chunk + 1))
            Compute(chunk, pool, row);
        return true;
    }

    void Help(Pool &pool) {
        started_.WaitFor(1);
        std::vector<int32_t> row;
        Entries entries;
        while (!stopped_.load()) {
            const int32_t chunk = next_.fetch_add(1);
            if (chunk >= job_->chunks())
                return;
            // The ring is full when this thread is ahead of the delivery, which is then the
            // bottleneck: it waits until half the ring is free, so that the wake-ups of the
            // waiting threads come in bursts, not one a chunk.
            if (!SlotFree(chunk))
                delivered_.WaitFor(chunk - RingSize() / 2 + 1);
            if (stopped_.load())
                return;
            Chunk &cells = pool.Take();
            const uint32_t computed = job_->ComputeChunk(chunk, entries, row);
            cells.Hold(entries, computed, job_->kernels());
            Slot &slot = SlotOf(chunk);
            slot.cells = &cells;
            slot.ready.store(chunk + 1);
        }
    }

    const GridJob *job_ = nullptr;
    std::vector<int32_t> row_;  // this thread's row of projections
    Entries entries_;           // and its entries, as computed or widened
    Signal started_;            // 1 once there is a job, or the pipeline goes
    Signal delivered_;          // the chunks delivered
    std::vector<Slot> ring_;
    // They outlive the helpers, whose last chunks may still wait for delivery when they end.
    std::vector<Pool> pools_;
    std::atomic<int32_t> next_{0};  // the next chunk a helper takes
    std::atomic<bool> stopped_{false};
    std::vector<std::jthread> helpers_;  // last, so that they join before the rest goes
};

}  // namespace

constexpr int kMostComputingThreads = 8;

int DefaultRenderThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : int(std::min(cores, 256u));
}

void DrawGrid(DrawingSurface &surface, const EggSettingsRecord &settings, double radius,
              int threads) {
    if (settings.resolution <= 0) {
        return;
    }
    // One thread computes and delivers alone; more compute while this thread delivers. One
    // thread delivers what about eight compute, so more than that would only wait.
    const int computing = std::min(
        {std::clamp(threads, 1, kMostComputingThreads), int(GridJob::Chunks(settings.resolution))});
    // The job outlives the pipeline, whose helpers may still read it while they stop.
    std::optional<GridJob> job;
    ChunkPipeline pipeline(computing - 1);
    pipeline.Start(job.emplace(settings, radius, computing));
    currentPoint = pipeline.PlayOnto(surface);
}
