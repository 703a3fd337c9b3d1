#include "core/fast_draw.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "core/cell_formulas.h"
#include "core/chunk_pipeline.h"
#include "core/grid_angles.h"
#include "core/grid_kernels.h"
#include "core/value_ranges.h"

PixelSet::PixelSet(const LogicalRect &rect) : rect_(rect) {
    if (rect_.empty())
        return;
    stride_ = int32_t((int64_t(rect_.right) - rect_.left + 64) / 64);
    const size_t rows = size_t(int64_t(rect_.bottom) - rect_.top + 1);
    bits_.assign(size_t(stride_) * rows, 0);
    area_ = size_t(int64_t(rect_.right) - rect_.left + 1) * rows;
}

bool PixelSet::ContainsAll(int32_t x0, int32_t x1, int32_t y0, int32_t y1) const {
    if (size_ == area_)
        return true;
    const size_t first = size_t(x0 - rect_.left), last = size_t(x1 - rect_.left);
    const size_t firstWord = first / 64, lastWord = last / 64;
    const uint64_t firstMask = ~uint64_t(0) << (first % 64);
    const uint64_t lastMask = ~uint64_t(0) >> (63 - last % 64);
    for (int32_t y = y0; y <= y1; ++y) {
        const uint64_t *row = bits_.data() + size_t(y - rect_.top) * size_t(stride_);
        if (firstWord == lastWord) {
            const uint64_t mask = firstMask & lastMask;
            if ((row[firstWord] & mask) != mask)
                return false;
            continue;
        }
        if ((row[firstWord] & firstMask) != firstMask || (row[lastWord] & lastMask) != lastMask)
            return false;
        for (size_t w = firstWord + 1; w < lastWord; ++w) {
            if (row[w] != ~uint64_t(0))
                return false;
        }
    }
    return true;
}

namespace {

using namespace enclosure;

thread_local uint64_t lastWork = 0;

// The largest double below pi / 2: an angle up to it lies where sine rises.
constexpr double kBelowQuarterTurn = 0x1.921fb54442d18p0;

// Work, in about one cell's projection, of the other steps.
constexpr uint64_t kEnclosureWork = 24;
constexpr uint64_t kSinCosWork = 10;
constexpr uint64_t kTickWork = 1 << 14;

// A block whose values span at most this many pixels each way is swept for witnesses on at
// most kSweepSide x kSweepSide of its cells, spread evenly; a block of at most kLeafCells cells
// is computed whole when its enclosure cannot decide it.
constexpr int32_t kSweepBox = 32;
constexpr int32_t kSweepSide = 56;
// Cells a pixel each way of the first phase's sweeps and of the second's: below about one the
// first phase leaves so many pixels without a witness that the second's cost rises steeply.
constexpr double kWitnessDensity = 1.25;
constexpr double kDecideDensity = 2.0;
constexpr uint64_t kLeafCells = 256;
// Boxes of at most this many pixels have their pixels without a witness tested one by one
// against the distances from the centre the block reaches, for radii that keep the eye well
// outside the sphere.
constexpr int64_t kMostRadialPixels = 64;
constexpr double kMostRadialRadius = 149.0;

struct Box {
    Span x, y;
    bool unbounded = false;  // the whole rectangle, as the quotients may take any value
    Range z{0.0, 0.0};       // the cells' z, and their values before the truncation
    Range vx{0.0, 0.0}, vy{0.0, 0.0};
    Range u{0.0, 0.0}, w{0.0, 0.0};  // the numerators -x and y of the two quotients
    Range d{0.0, 0.0};               // their denominator z - 150, of one sign
    bool empty() const { return x.empty() || y.empty(); }
    // Whether every value before the truncation lies where the truncation neither wraps nor
    // fails, so that the pixels' span is the values' own.
    bool Plain() const {
        return !unbounded && vx.lo > -0x1p31 && vx.hi < 0x1p31 && vy.lo > -0x1p31 && vy.hi < 0x1p31;
    }
};

// The library's sine and cosine, wherever the grid calls them (glibc natively, musl in the
// WebAssembly and the Windows builds), err by less than one ulp of the result: both are
// written to that bound (musl's are FreeBSD's), and a test measures both at the grid's angles
// (under 0.52 and 0.77 ulp). A value the grid computes inside [lo, hi] is therefore within one ulp
// of the true function there, whose range over [lo, hi] lies within one ulp of the computed values
// at its ends (or reaches 1 exactly at a maximum inside): two ulps of the largest magnitude each
// way cover both. The margin is 2^-49 of that magnitude, at least eight ulps, so a quarter of it
// would still do; the tiny absolute term covers results in the subnormal range.
Range Widened(double lo, double hi) {
    const double margin = std::max(std::fabs(lo), std::fabs(hi)) * 0x1p-49 + 0x1p-1060;
    return {lo - margin, hi + margin};
}

// An angle and its library sine and cosine.
struct Trig {
    double angle, sine, cosine;

    Trig() = default;
    explicit Trig(double a) : angle(a), sine(std::sin(a)), cosine(std::cos(a)) {}
};

// The computed sines of every angle in [lo, hi], a part of [0, GRID_HALF_TURN].
Range SineRange(const Trig &lo, const Trig &hi) {
    const double a = lo.sine, b = hi.sine;
    if (hi.angle <= kBelowQuarterTurn)
        return Widened(a, b);
    if (lo.angle > kBelowQuarterTurn)
        return Widened(b, a);
    return Widened(std::min(a, b), 1.0);
}

// The same for cosines, which fall all the way.
Range CosineRange(const Trig &lo, const Trig &hi) {
    return Widened(hi.cosine, lo.cosine);
}

struct Block {
    int32_t i0, i1, j0, j1;  // rows and columns, both ends included
    int32_t level;           // the halvings from the whole grid
    // Angles at or beyond the ends of the rows' and the columns', with their sines and
    // cosines: worked out once, where a block is halved, for both halves.
    Trig phiLo, phiHi, thetaLo, thetaHi;
    bool swept = false;  // by the second phase, this block or one it is a half of

    uint64_t rows() const { return uint64_t(int64_t(i1) - i0 + 1); }
    uint64_t columns() const { return uint64_t(int64_t(j1) - j0 + 1); }
    uint64_t cells() const { return rows() * columns(); }
};

// One bit for each pixel of a rectangle, which every thread of the search sets and reads.
class SharedPixels {
public:
    explicit SharedPixels(const LogicalRect &rect) : rect_(rect) {
        if (rect_.empty())
            return;
        stride_ = int32_t((int64_t(rect_.right) - rect_.left + 64) / 64);
        rows_ = size_t(int64_t(rect_.bottom) - rect_.top + 1);
        words_ = std::make_unique<std::atomic<uint64_t>[]>(size_t(stride_) * rows_);
        rowSize_ = std::make_unique<std::atomic<size_t>[]>(rows_);
        area_ = size_t(int64_t(rect_.right) - rect_.left + 1) * rows_;
    }

    bool Contains(int32_t x, int32_t y) const {
        const size_t bit = Bit(x, y);
        return (words_[bit / 64].load(std::memory_order_relaxed) >> (bit % 64) & 1u) != 0;
    }
    // x, y lie in the rectangle. Says whether the pixel is new to the set; the caller counts
    // the new ones in later, through Counted, so that the threads do not all meet at one
    // counter for every pixel.
    bool Insert(int32_t x, int32_t y) {
        const size_t bit = Bit(x, y);
        const uint64_t mask = uint64_t(1) << (bit % 64);
        if ((words_[bit / 64].load(std::memory_order_relaxed) & mask) != 0)
            return false;
        return (words_[bit / 64].fetch_or(mask, std::memory_order_relaxed) & mask) == 0;
    }
    // Counts in fresh new pixels of row y. The counts lag the set, never lead it: a box is
    // only taken as whole by them once it is.
    void Counted(int32_t y, size_t fresh) {
        rowSize_[size_t(y - rect_.top)].fetch_add(fresh, std::memory_order_relaxed);
        size_.fetch_add(fresh, std::memory_order_relaxed);
    }
    // Whether every pixel of the box is in the set. Rows found full are skipped at once, and
    // a pixel found missing is kept in missing: the next box, most often a neighbour, is
    // first tested at that pixel.
    bool ContainsAll(int32_t x0, int32_t x1, int32_t y0, int32_t y1, IntPoint &missing) const {
        if (size_.load(std::memory_order_relaxed) == area_)
            return true;
        if (missing.x >= x0 && missing.x <= x1 && missing.y >= y0 && missing.y <= y1 &&
            !Contains(missing.x, missing.y))
            return false;
        const size_t first = size_t(x0 - rect_.left), last = size_t(x1 - rect_.left);
        const size_t firstWord = first / 64, lastWord = last / 64;
        const uint64_t firstMask = ~uint64_t(0) << (first % 64);
        const uint64_t lastMask = ~uint64_t(0) >> (63 - last % 64);
        const size_t width = size_t(int64_t(rect_.right) - rect_.left + 1);
        for (int32_t y = y0; y <= y1; ++y) {
            const size_t r = size_t(y - rect_.top);
            if (rowSize_[r].load(std::memory_order_relaxed) == width)
                continue;
            const std::atomic<uint64_t> *row = words_.get() + r * size_t(stride_);
            for (size_t w = firstWord; w <= lastWord; ++w) {
                const uint64_t mask = (w == firstWord ? firstMask : ~uint64_t(0)) &
                                      (w == lastWord ? lastMask : ~uint64_t(0));
                const uint64_t gaps = ~row[w].load(std::memory_order_relaxed) & mask;
                if (gaps != 0) {
                    missing = {int32_t(rect_.left + int64_t(w) * 64 + __builtin_ctzll(gaps)), y};
                    return false;
                }
            }
        }
        return true;
    }
    PixelSet Take() const {
        PixelSet set(rect_);
        for (size_t r = 0; r < rows_; ++r) {
            for (int32_t w = 0; w < stride_; ++w) {
                const uint64_t bits = words_[r * size_t(stride_) + size_t(w)].load();
                if (bits != 0)
                    set.InsertWord(int32_t(rect_.top + int64_t(r)), w, bits);
            }
        }
        return set;
    }

private:
    size_t Bit(int32_t x, int32_t y) const {
        return size_t(y - rect_.top) * size_t(stride_) * 64 + size_t(x - rect_.left);
    }

    LogicalRect rect_;
    int32_t stride_ = 0;
    size_t rows_ = 0;
    std::unique_ptr<std::atomic<uint64_t>[]> words_;
    std::unique_ptr<std::atomic<size_t>[]> rowSize_;  // pixels in the set, for each row
    std::atomic<size_t> size_{0};
    size_t area_ = 0;
};

// What one thread of the search works with.
struct Worker {
    bool self = false;  // the calling thread, the only one that calls the limits' functions
    uint64_t work = 0;
    uint64_t told = 0;  // how much of work the search has been told of
    uint64_t nextTick = kTickWork;
    uint64_t decided = 0;  // cells decided since the search was last told
    std::vector<double> rSin, rCos;
    std::vector<int32_t> px, py;
    std::vector<int32_t> foundX, foundY;     // hit since the search was last told
    std::vector<int32_t> freshY;             // rows with pixels new to the set since then,
    std::vector<size_t> fresh;               // and how many in each run of one row
    IntPoint missing{INT32_MIN, INT32_MIN};  // a pixel last found missing from the set
    std::vector<Block> batch;                // blocks taken from those that wait
    std::vector<Block> stack;                // blocks to take depth first, the largest first
    std::vector<Block> next;                 // blocks put aside for their level
};

// The two phases of the search.
enum class Phase { kWitness, kDecide };

// Blocks taken from a level at a time; the most blocks the levels hold, so that their memory
// stays bounded: the blocks beyond are taken depth first at once.
constexpr size_t kLevelBatch = 16;
constexpr size_t kMostLevelBlocks = size_t(1) << 14;
// A block whose quotients wrap around 2^32 over more than this many copies of the window's
// rows and of its columns is not tested by WrapMissed.
constexpr double kMostCopies = 64.0;
// The calling thread searches alone up to this much work, a few milliseconds: a search that
// ends sooner would wait longer for the other threads to start than they would save.
constexpr uint64_t kAloneWork = uint64_t(1) << 21;
// How often, at most, the calling thread does its duties while it waits for work.
constexpr std::chrono::milliseconds kDutyInterval{4};

class HitSearch {
public:
    HitSearch(int32_t n, double radius, const LogicalRect &rect, const HitSearchLimits &limits)
        : n_(n),
          dn_(static_cast<double>(n)),
          radius_(radius),
          rect_(rect),
          limits_(limits),
          kernels_(grid::ActiveKernels()),
          hit_(rect),
          threads_(std::max(1, limits.threads)),
          workers_(size_t(threads_)),
          mostUnbounded_(uint64_t(n) * uint64_t(n) >> 20) {
        workers_.back().self = true;
    }

    std::optional<PixelSet> Run() {
        const bool decided = RunPhase(Phase::kWitness) && RunPhase(Phase::kDecide);
        Duties();
        if (!decided)
            return std::nullopt;
        if (limits_.decided)
            limits_.decided(decided_.load());
        return hit_.Take();
    }

    uint64_t work() const { return work_.load(); }

private:
    // Runs a phase from the whole grid on every thread: level by level, a level's blocks
    // taken by any thread once no block of a lower level waits, with no thread waiting for the
    // others between levels.
    bool RunPhase(Phase phase) {
        phase_ = phase;
        levels_.assign(1, {All()});
        waiting_ = 1;
        lowest_ = 0;
        levelBlocks_.store(1);
        idle_ = 0;
        hungry_.store(0);
        if (pipeline_) {
            Together();
        } else {
            // Alone until the work shows that the other threads pay for their start.
            participants_ = 1;
            Work(workers_.back());
            if (paused_) {
                paused_ = false;
                Worker &self = workers_.back();
                {
                    std::lock_guard lock(mutex_);
                    shared_.insert(shared_.end(), self.stack.begin(), self.stack.end());
                }
                self.next.insert(self.next.end(), self.batch.begin(), self.batch.end());
                self.stack.clear();
                self.batch.clear();
                Give(self);
                pipeline_.emplace(threads_ - 1);
                Together();
            }
        }
        levels_ = {};
        return !stopped_.load();
    }

    // Runs the phase on every thread of the pipeline, the calling one last.
    void Together() {
        participants_ = pipeline_->threads();
        idle_ = 0;
        const int self = participants_ - 1;
        pipeline_->ForEach(
            participants_,
            [this, self](int64_t, int thread) {
                Work(thread == self ? workers_.back() : workers_[size_t(thread)]);
            },
            [this] { Duties(); }, kDutyInterval);
    }

    // What the levels still to come around the eye's plane will cost, from the blocks of the
    // lowest level that waits. Once a ring of blocks along the plane is narrower than the
    // blocks, halving a block twice gives about two blocks on the ring, so each level has about
    // sqrt(2) times the blocks of the one before, each worth an enclosure and a halving, down
    // to the leaves, which are computed; the blocks beside the ring, whose quotients wrap, take
    // about as much again.
    void ExpectLevels(const std::vector<Block> &level) {
        uint64_t most = 0;
        for (const Block &b : level)
            most = std::max(most, b.cells());
        double blocks = double(level.size()), expected = 0.0;
        for (uint64_t cells = most; cells > kLeafCells; cells /= 2) {
            expected += blocks * double(kEnclosureWork + kSinCosWork);
            blocks *= std::sqrt(2.0);
        }
        expected += blocks * double(kLeafCells + 32 * kSinCosWork);
        expectedEnd_.store(double(work_.load()) + 2.0 * expected);
    }

    // How far the proof has come, as cells of the grid: those of the blocks decided, but no more
    // than the share of the work done of all that the levels are expected to take. The cells
    // near the eye's plane are few but the dearest to decide: by the cells alone, a search
    // would stand near its end for most of its time.
    uint64_t Progress() {
        const uint64_t decided = decided_.load();
        const double done = double(work_.load());
        const double share = done / std::max(expectedEnd_.load(), done * 1.0625 + 1.0);
        const uint64_t shown =
            std::min(decided, uint64_t(share * double(uint64_t(n_) * uint64_t(n_))));
        progress_ = std::max(progress_, shown);  // it never falls, as a new level's estimate may
        return progress_;
    }

    // One thread's share of a phase: blocks that wait, a batch at a time, until every thread
    // waits for work.
    // A pause, alone, leaves in w what it has not taken yet.
    void Work(Worker &w) {
        try {
            while (!Halted() && (!w.batch.empty() || Take(w))) {
                while (!w.batch.empty() && !Halted()) {
                    const Block b = w.batch.back();
                    w.batch.pop_back();
                    Visit(w, b);
                }
                if (paused_)
                    return;
                Give(w);
            }
        } catch (...) {
            Stop();
            throw;
        }
        w.batch.clear();
        w.next.clear();
        w.stack.clear();
        Tell(w);
    }

    // Makes the blocks w has put aside for their levels wait for any thread.
    void Give(Worker &w) {
        if (w.next.empty())
            return;
        std::lock_guard lock(mutex_);
        for (const Block &b : w.next) {
            if (size_t(b.level) >= levels_.size())
                levels_.resize(size_t(b.level) + 1);
            levels_[size_t(b.level)].push_back(b);
            lowest_ = std::min(lowest_, size_t(b.level));
        }
        waiting_ += w.next.size();
        w.next.clear();
        wake_.notify_all();
    }

    // Takes into w.batch a block another thread has handed over, or else a batch of the lowest
    // level's blocks; false once every thread waits and no block does.
    bool Take(Worker &w) {
        w.batch.clear();
        std::unique_lock lock(mutex_);
        ++idle_;
        for (;;) {
            if (!shared_.empty()) {
                w.batch.push_back(shared_.back());
                shared_.pop_back();
            } else if (waiting_ > 0) {
                while (levels_[lowest_].empty())
                    ++lowest_;
                std::vector<Block> &level = levels_[lowest_];
                if (phase_ == Phase::kDecide && lowest_ != estimated_) {
                    estimated_ = lowest_;
                    ExpectLevels(level);
                }
                const size_t count = std::min(level.size(), kLevelBatch);
                w.batch.assign(level.end() - ptrdiff_t(count), level.end());
                level.resize(level.size() - count);
                if (level.empty())
                    std::vector<Block>().swap(level);  // its memory, until more come
                waiting_ -= count;
                levelBlocks_.fetch_sub(count, std::memory_order_relaxed);
            }
            if (!w.batch.empty()) {
                --idle_;
                hungry_.store(waiting_ > 0 ? 0 : idle_ - int(shared_.size()),
                              std::memory_order_relaxed);
                return true;
            }
            if (idle_ == participants_ || stopped_.load()) {
                wake_.notify_all();
                return false;
            }
            hungry_.store(idle_, std::memory_order_relaxed);
            if (w.self) {
                lock.unlock();
                Duties();
                lock.lock();
                if (!shared_.empty() || waiting_ > 0 || idle_ == participants_ || stopped_.load())
                    continue;
            }
            wake_.wait_for(lock, kDutyInterval);
        }
    }

    // Hands the largest block of w's own over to a thread that waits for work.
    void Share(Worker &w) {
        if (w.stack.size() < 2 || hungry_.load(std::memory_order_relaxed) <= 0)
            return;
        std::lock_guard lock(mutex_);
        if (int(shared_.size()) >= idle_ || waiting_ > 0)
            return;
        shared_.push_back(w.stack.front());
        w.stack.erase(w.stack.begin());
        hungry_.store(idle_ - int(shared_.size()), std::memory_order_relaxed);
        wake_.notify_one();
    }

    void Stop() {
        stopped_.store(true);
        std::lock_guard lock(mutex_);
        wake_.notify_all();
    }

    // Takes a block and the blocks it is halved into depth first, but for those put aside
    // for their level. A pause leaves the blocks not yet taken on w's stack, the one under way
    // too: a step cut short has halved nothing and counted nothing, so it can be taken again.
    void Visit(Worker &w, const Block &b) {
        w.stack.push_back(b);
        while (!w.stack.empty() && !Halted()) {
            const Block c = w.stack.back();
            w.stack.pop_back();
            if (phase_ == Phase::kWitness)
                Witness(w, c);
            else
                Decide(w, c);
            if (paused_) {
                w.stack.push_back(c);
                return;
            }
            Share(w);
        }
        w.stack.clear();
    }

    bool Halted() const { return paused_ || stopped_.load(std::memory_order_relaxed); }

    // Where the halves of a block that goes level by level go: aside for their level, or,
    // once the levels hold their most blocks, onto the stack at once.
    std::vector<Block> &LevelOf(Worker &w) {
        if (levelBlocks_.fetch_add(2, std::memory_order_relaxed) < kMostLevelBlocks)
            return w.next;
        levelBlocks_.fetch_sub(2, std::memory_order_relaxed);
        return w.stack;
    }

    void Hit(Worker &w, int32_t x, int32_t y) {
        if (!hit_.Insert(x, y))
            return;
        if (w.freshY.empty() || w.freshY.back() != y) {
            w.freshY.push_back(y);
            w.fresh.push_back(0);
        }
        ++w.fresh.back();
        if (limits_.found) {
            w.foundX.push_back(x);
            w.foundY.push_back(y);
        }
    }

    // Passes w's work, decided cells and hit pixels on to the search.
    void Tell(Worker &w) {
        for (size_t k = 0; k < w.fresh.size(); ++k)
            hit_.Counted(w.freshY[k], w.fresh[k]);
        w.fresh.clear();
        w.freshY.clear();
        const uint64_t total = work_.fetch_add(w.work - w.told) + (w.work - w.told);
        w.told = w.work;
        if (total > limits_.budget)
            Stop();
        decided_.fetch_add(w.decided);
        w.decided = 0;
        if (!w.foundX.empty()) {
            std::lock_guard lock(foundMutex_);
            foundX_.insert(foundX_.end(), w.foundX.begin(), w.foundX.end());
            foundY_.insert(foundY_.end(), w.foundY.begin(), w.foundY.end());
            w.foundX.clear();
            w.foundY.clear();
        }
    }

    // What the calling thread does now and then: shows what the threads have found, tells how
    // far the proof has come, and looks for a request to stop.
    void Duties() {
        Tell(workers_.back());
        {
            std::lock_guard lock(foundMutex_);
            shownX_.swap(foundX_);
            shownY_.swap(foundY_);
        }
        if (!shownX_.empty() && limits_.found)
            limits_.found(shownX_, shownY_);
        shownX_.clear();
        shownY_.clear();
        if (limits_.decided && phase_ == Phase::kDecide)
            limits_.decided(Progress());
        if (limits_.tick)
            limits_.tick();
        if (limits_.cancel != nullptr && limits_.cancel->requested())
            Stop();
    }

    // Counts work, and says false once the limits end the search.
    bool Spend(Worker &w, uint64_t work) {
        w.work += work;
        if (w.work >= w.nextTick) {
            w.nextTick = w.work + kTickWork;
            if (w.self)
                Duties();
            else
                Tell(w);
            // Alone, the calling thread pauses once the other threads pay for their start.
            if (!pipeline_ && threads_ > 1 && w.work >= kAloneWork)
                paused_ = true;
        }
        return !Halted();
    }

    // Every value of the steps the grid's kernels take for a cell, for all cells of the block,
    // lies in the ranges below: each step is a rounded operation, enclosed at the ends of its
    // operands' ranges, except the library's sines and cosines (see Widened). The turn by 0
    // leaves finite values as they are, bar the sign of a zero, which no quotient below keeps
    // past the truncation; the radius is finite.
    Box Enclose(const Block &b) {
        const Range rSin = Times(radius_, SineRange(b.thetaLo, b.thetaHi));
        const Range rCos = Times(radius_, CosineRange(b.thetaLo, b.thetaHi));
        const Range x = Times(rSin, CosineRange(b.phiLo, b.phiHi));
        const Range z = Times(rSin, SineRange(b.phiLo, b.phiHi));
        const Range d{z.lo - EYE_DISTANCE, z.hi - EYE_DISTANCE};
        // Where d may be 0 the quotients take any value, infinite and NaN included.
        if (!(d.hi < 0.0 || d.lo > 0.0))
            return {{rect_.left, rect_.right}, {rect_.top, rect_.bottom}, true};
        const Range vx = Times(PROJECTION_SCALE, Over({-x.hi, -x.lo}, d));
        const Range vy = Times(PROJECTION_SCALE, Over(rCos, d));
        return {PixelSpan(vx, rect_.left, rect_.right),
                PixelSpan(vy, rect_.top, rect_.bottom),
                false,
                z,
                vx,
                vy,
                {-x.hi, -x.lo},
                rCos,
                d};
    }

    // The distance from the centre of a point of a sphere seen from the eye depends on its z
    // alone: x^2 + y^2 = R^2 - z^2, so r(z) = 1200 sqrt(R^2 - z^2) / (150 - z), which rises up
    // to the silhouette's z = R^2 / 150 and falls beyond. Where the box's pixels without a
    // witness all lie farther out than the block's largest r, or nearer in than its least, no
    // cell of the block lands on one: this decides the blocks along the rim that an enclosure
    // square to the axes cannot.
    //
    // The bounds hold for the exact values at the cells' angles; the computed ones lie within a
    // relative 5.1e-14 of them (ten roundings and the library's ulps, and d = z - 150 loses at
    // most |z| / |d| <= 149 times three of them, for |R| <= 149), and r(z) is evaluated here to
    // a few ulps: a relative 2^-40 (9.1e-13) covers both many times over. A pixel counts with
    // the part of it the block's values can reach: near a rim that grazes a pixel's edge, the
    // blocks off to the side of the grazing point then drop out at once.
    bool RadiallyMissed(const Box &box) const {
        if (!(std::fabs(radius_) <= kMostRadialRadius))
            return false;
        // Beyond its computed ends by a relative 2^-44 (5.7e-14), z's range holds the exact z
        // of the cells too: z is three roundings and two library ulps from it.
        const double slack = (std::fabs(box.z.lo) + std::fabs(box.z.hi)) * 0x1p-44 + 0x1p-1060;
        const double r2 = radius_ * radius_;
        const double zLo = std::max(box.z.lo - slack, -std::fabs(radius_));
        const double zHi = std::min(box.z.hi + slack, std::fabs(radius_));
        const auto r = [&](double z) {
            return PROJECTION_SCALE * std::sqrt(std::max(0.0, r2 - z * z)) / (EYE_DISTANCE - z);
        };
        const double silhouette = r2 / EYE_DISTANCE;
        double least = std::min(r(zLo), r(zHi));
        double most =
            zLo <= silhouette && silhouette <= zHi ? r(silhouette) : std::max(r(zLo), r(zHi));
        const double margin = (most + 1.0) * 0x1p-40;
        least -= margin;
        most += margin;
        // Each pixel with no witness, as the square of values that truncate to it.
        for (int32_t y = box.y.lo; y <= box.y.hi; ++y) {
            for (int32_t x = box.x.lo; x <= box.x.hi; ++x) {
                if (hit_.Contains(x, y))
                    continue;
                const double x0 = std::max(x > 0 ? x : x - 1.0, box.vx.lo);
                const double x1 = std::min(x < 0 ? x : x + 1.0, box.vx.hi);
                const double y0 = std::max(y > 0 ? y : y - 1.0, box.vy.lo);
                const double y1 = std::min(y < 0 ? y : y + 1.0, box.vy.hi);
                if (!(x0 <= x1 && y0 <= y1))
                    continue;
                const double nearX = x0 > 0 ? x0 : (x1 < 0 ? -x1 : 0.0);
                const double nearY = y0 > 0 ? y0 : (y1 < 0 ? -y1 : 0.0);
                const double farX = std::max(std::fabs(x0), std::fabs(x1));
                const double farY = std::max(std::fabs(y0), std::fabs(y1));
                const double nearest = std::sqrt(nearX * nearX + nearY * nearY);
                const double farthest = std::sqrt(farX * farX + farY * farY);
                if (nearest <= most && farthest >= least)
                    return false;
            }
        }
        return true;
    }

    // Projects the cells of the given rows and columns with the grid's kernels, exactly as
    // the full walk does, and takes in the pixels they land on. Where the values are known to
    // leave 32 bits (wrapped), the kernel that takes any value goes first: the quick one would
    // only give up.
    template <typename RowAt, typename ColumnAt>
    bool Project(Worker &w, int32_t rows, RowAt rowAt, int32_t columns, ColumnAt columnAt,
                 bool wrapped = false) {
        w.rSin.resize(size_t(columns));
        w.rCos.resize(size_t(columns));
        w.px.resize(size_t(columns) + kPadding);
        w.py.resize(size_t(columns) + kPadding);
        for (int32_t c = 0; c < columns; ++c)
            grid::ColumnTerms(columnAt(c), 1, dn_, radius_, &w.rSin[size_t(c)], &w.rCos[size_t(c)]);
        if (!Spend(w, uint64_t(columns) * kSinCosWork))
            return false;
        for (int32_t r = 0; r < rows; ++r) {
            double sinPhi, cosPhi;
            grid::GridSinCos(rowAt(r), dn_, sinPhi, cosPhi);
            if (wrapped || !kernels_.projectRow(w.rSin.data(), w.rCos.data(), columns, cosPhi,
                                                sinPhi, w.px.data(), w.py.data()))
                kernels_.projectRowAnyValue(w.rSin.data(), w.rCos.data(), columns, cosPhi, sinPhi,
                                            w.px.data(), w.py.data());
            // Neighbouring cells mostly share a pixel: each run of them in the window is taken
            // in once. The window's test comes first, as wrapped cells mostly miss it.
            const int32_t *px = w.px.data(), *py = w.py.data();
            const uint32_t left = uint32_t(rect_.left), top = uint32_t(rect_.top);
            const uint32_t width = uint32_t(rect_.right) - left;
            const uint32_t height = uint32_t(rect_.bottom) - top;
            int32_t lastX = ~px[0], lastY = 0;
            for (int32_t c = 0; c < columns; ++c) {
                const int32_t x = px[c], y = py[c];
                if (uint32_t(x) - left > width || uint32_t(y) - top > height)
                    continue;
                if (x == lastX && y == lastY)
                    continue;
                lastX = x;
                lastY = y;
                Hit(w, x, y);
            }
            if (!Spend(w, uint64_t(columns) + kSinCosWork))
                return false;
        }
        return true;
    }

    bool ProjectAll(Worker &w, const Block &b, bool wrapped) {
        return Project(
            w, int32_t(b.rows()), [&](int32_t r) { return b.i0 + r; }, int32_t(b.columns()),
            [&](int32_t c) { return b.j0 + c; }, wrapped);
    }

    // The cells each way to sweep a block of values of this span on: so many a pixel of the
    // larger span, and at most kSweepSide.
    static int32_t SweepSide(const Box &box, double density) {
        const double pixels = std::max(box.vx.hi - box.vx.lo, box.vy.hi - box.vy.lo) + 1.0;
        return int32_t(std::min(double(kSweepSide), density * pixels + 2.0));
    }

    // most cells each way, from end to end, or all of them in a narrower block.
    bool Sweep(Worker &w, const Block &b, int32_t most) {
        const auto spread = [most](int32_t first, uint64_t count) {
            const int32_t side = int32_t(std::min<uint64_t>(count, uint64_t(most)));
            return std::pair{side, [first, count, side](int32_t k) {
                                 return side == 1
                                            ? first
                                            : int32_t(first + int64_t((count - 1) * uint64_t(k) /
                                                                      uint64_t(side - 1)));
                             }};
        };
        const auto [rows, rowAt] = spread(b.i0, b.rows());
        const auto [columns, columnAt] = spread(b.j0, b.columns());
        return Project(w, rows, rowAt, columns, columnAt);
    }

    Block All() const {
        const Trig first(grid::GridAngle(0, dn_)), last(grid::GridAngle(n_ - 1, dn_));
        return {0, n_ - 1, 0, n_ - 1, 0, first, last, first, last};
    }

    // The second half's angles start at the middle's, one index short of its own first: the
    // angles rise with the index, so its ranges still hold all of its cells'.
    std::pair<Block, Block> Halves(const Block &b) const {
        const bool rows = b.rows() >= b.columns();
        int32_t Block::*const low = rows ? &Block::i0 : &Block::j0;
        int32_t Block::*const high = rows ? &Block::i1 : &Block::j1;
        Trig Block::*const lowEnd = rows ? &Block::phiLo : &Block::thetaLo;
        Trig Block::*const highEnd = rows ? &Block::phiHi : &Block::thetaHi;
        const int32_t middle = int32_t(b.*low + (int64_t(b.*high) - b.*low) / 2);
        const Trig at(grid::GridAngle(middle, dn_));
        Block first = b, second = b;
        first.level = second.level = b.level + 1;
        first.*high = middle;
        first.*highEnd = at;
        second.*low = middle + 1;
        second.*lowEnd = at;
        return {first, second};
    }

    // Whether every cell lands on the one pixel; clipped to the window, a span of one pixel
    // need not say so.
    static bool OnePixel(const Box &box) { return box.x.single && box.y.single; }

    // Whether the block is decided by its enclosure alone, its one pixel hit if it has one.
    bool Settled(Worker &w, const Box &box) {
        if (box.empty())
            return true;
        if (OnePixel(box)) {
            Hit(w, box.x.lo, box.y.lo);
            return true;
        }
        if (hit_.ContainsAll(box.x.lo, box.x.hi, box.y.lo, box.y.hi, w.missing))
            return true;
        return int64_t(box.x.hi - box.x.lo + 1) * (box.y.hi - box.y.lo + 1) <= kMostRadialPixels &&
               RadiallyMissed(box);
    }

    // Whether no cell of a block whose d has one sign and whose quotients wrap lands in the
    // window, by the factor 1200 / d its two coordinates share (see WrappedCopiesMissed); the
    // coordinate that reaches fewer copies of the window is walked.
    bool WrapMissed(const Box &box) const {
        // Beyond 2^62 the truncation may leave the 64-bit range and give 0.
        constexpr double kMostValue = 0x1p62;
        for (const Range &v : {box.vx, box.vy}) {
            if (!(v.lo > -kMostValue && v.hi < kMostValue))
                return false;
        }
        const auto copies = [](const Range &v) { return (v.hi - v.lo) * 0x1p-32 + 2.0; };
        const bool byRows = !(box.w.lo <= 0.0 && box.w.hi >= 0.0);
        const bool byColumns = !(box.u.lo <= 0.0 && box.u.hi >= 0.0);
        const double rowCopies = byRows ? copies(box.vy) : INFINITY;
        const double columnCopies = byColumns ? copies(box.vx) : INFINITY;
        if (std::min(rowCopies, columnCopies) > kMostCopies)
            return false;
        if (rowCopies <= columnCopies) {
            return WrappedCopiesMissed(box.vy, box.w, rect_.top, rect_.bottom, box.vx, box.u,
                                       rect_.left, rect_.right, box.d);
        }
        return WrappedCopiesMissed(box.vx, box.u, rect_.left, rect_.right, box.vy, box.w, rect_.top,
                                   rect_.bottom, box.d);
    }

    // The first phase: witnesses for most of the pixels, cheaply, from a sweep of each block
    // whose cells land on few pixels, so that the second phase can drop most blocks at once.
    // The sweep is chosen by the span of the block's values, not by its span clipped to the
    // window: a block reaching far beyond the window's edge may have only a few pixels inside,
    // yet its cells spread so thinly over them that a sweep would miss most.
    void Witness(Worker &w, const Block &b) {
        if (!Spend(w, kEnclosureWork))
            return;
        const Box box = Enclose(b);
        if (Settled(w, box))
            return;
        if (!box.Plain()) {
            // Blocks around the eye's plane, where the quotients take any value or wrap, are
            // left to the second phase once they are a millionth of the grid: they hardly ever
            // land in the window, and what is left of it by then is mostly decided.
            if (b.cells() > mostUnbounded_ && b.cells() > kLeafCells)
                Halve(w, b, LevelOf(w));
            return;
        }
        if ((box.vx.hi - box.vx.lo < kSweepBox && box.vy.hi - box.vy.lo < kSweepBox) ||
            b.cells() <= kLeafCells) {
            Sweep(w, b, SweepSide(box, kWitnessDensity));
            return;
        }
        Halve(w, b, LevelOf(w));
    }

    // The second phase proves the rest: a block drops out once its enclosure holds no pixel
    // still without a witness; one that stays undecided is halved, down to blocks small enough
    // to compute cell by cell. A pixel with no witness at the end is missed by every cell.
    // Blocks around the eye's plane go level by level, so that they do not dig deep before
    // the pixels elsewhere have their witnesses, up to a level's most blocks; every other
    // block is decided depth first at once, by the thread that made it.
    void Decide(Worker &w, const Block &b) {
        if (!Spend(w, kEnclosureWork))
            return;
        const Box box = Enclose(b);
        if (Settled(w, box) || (!box.Plain() && !box.unbounded && WrapMissed(box))) {
            w.decided += b.cells();
            return;
        }
        if (b.cells() <= kLeafCells) {
            if (ProjectAll(w, b, !box.Plain()))
                w.decided += b.cells();
            return;
        }
        // A block of few pixels that still has some without a witness is swept once more,
        // denser, before it is halved: where the first phase's sweep missed pixels its cells do
        // reach, finding them here costs far less than halving down to the leaves around each.
        if (!b.swept && box.Plain() && box.vx.hi - box.vx.lo < kSweepBox &&
            box.vy.hi - box.vy.lo < kSweepBox) {
            if (!Sweep(w, b, SweepSide(box, kDecideDensity)))
                return;
            if (hit_.ContainsAll(box.x.lo, box.x.hi, box.y.lo, box.y.hi, w.missing)) {
                w.decided += b.cells();
                return;
            }
            Block swept = b;
            swept.swept = true;
            Halve(w, swept, w.stack);
            return;
        }
        Halve(w, b, box.unbounded ? LevelOf(w) : w.stack);
    }

    // Halves b onto the end of to, the first half last, so that a stack takes it first.
    void Halve(Worker &w, const Block &b, std::vector<Block> &to) {
        if (!Spend(w, kSinCosWork))
            return;
        const auto [first, second] = Halves(b);
        to.push_back(second);
        to.push_back(first);
    }

    static constexpr size_t kPadding = 16;  // the wide kernels may write one vector past the end

    int32_t n_;
    double dn_;
    double radius_;
    LogicalRect rect_;
    const HitSearchLimits &limits_;
    const grid::RowKernels &kernels_;
    SharedPixels hit_;
    const int threads_;
    std::optional<ChunkPipeline<char>> pipeline_;  // started once the work pays for it
    std::vector<Worker> workers_;  // one a thread of the pipeline, the calling one last
    int participants_ = 1;         // the threads that work
    bool paused_ = false;          // alone, for the other threads to start
    const uint64_t mostUnbounded_;
    Phase phase_ = Phase::kWitness;
    std::atomic<double> expectedEnd_{0.0};  // the work the second phase is expected to end at
    uint64_t progress_ = 0;                 // the cells told as decided so far

    std::mutex mutex_;              // for levels_, waiting_, lowest_, estimated_, shared_ and idle_
    std::condition_variable wake_;  // told when a block comes to wait or the phase ends
    std::vector<std::vector<Block>> levels_;  // blocks that wait, by level
    size_t waiting_ = 0;                      // blocks in levels_
    size_t lowest_ = 0;                       // no lower level has a block
    size_t estimated_ = SIZE_MAX;             // the level ExpectLevels last looked at
    std::atomic<size_t> levelBlocks_{0};      // blocks that wait or are put aside to
    std::vector<Block> shared_;               // blocks handed over to threads that wait
    int idle_ = 0;                            // threads that wait for work
    std::atomic<int> hungry_{0};              // threads that wait, less the blocks there for them

    std::atomic<uint64_t> work_{0};
    std::atomic<uint64_t> decided_{0};  // cells of the blocks the second phase has decided
    std::atomic<bool> stopped_{false};
    std::mutex foundMutex_;
    std::vector<int32_t> foundX_, foundY_;  // hit, and not yet shown
    std::vector<int32_t> shownX_, shownY_;
};

}  // namespace

std::optional<PixelSet> FindHitPixels(int32_t n, double radius, const LogicalRect &rect,
                                      const HitSearchLimits &limits) {
    lastWork = 0;
    PixelSet none(rect);
    if (n <= 0 || rect.empty())
        return none;
    // With an infinite or NaN radius every cell is (0, 0): R sin(theta) or R sin(phi) is then
    // NaN or infinite, and the turn by 0 multiplies the infinite ones by sin 0, so both
    // coordinates are NaN and truncate to 0.
    if (!std::isfinite(radius)) {
        if (rect.Contains(0, 0)) {
            none.Insert(0, 0);
            if (limits.found)
                limits.found({0}, {0});
        }
        return none;
    }
    HitSearch search(n, radius, rect, limits);
    std::optional<PixelSet> hit = search.Run();
    lastWork = search.work();
    return hit;
}

uint64_t LastHitSearchWork() {
    return lastWork;
}
