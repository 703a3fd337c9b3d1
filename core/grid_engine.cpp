#include "core/grid_engine.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "core/renderer.h"
#include "core/vector_isa.h"

namespace {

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
    ColourTable(const EggSettingsRecord &settings, int64_t bound, int32_t n)
        : alpha_(settings.alpha),
          modulus_(settings.modulus),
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
            half_ = int32_t(bound);
            side_ = int32_t(side);
            colours_.resize(size_t(side * side));
            COLORREF *cell = colours_.data();
            for (int32_t py = -half_; py <= half_; ++py) {
                for (int32_t px = -half_; px <= half_; ++px) {
                    *cell++ = Compute(px, py);
                }
            }
        }
    }

    // The table's square is [-half, half] in both directions; side 0 when there is none.
    int32_t half() const { return half_; }
    int32_t side() const { return side_; }
    const COLORREF *table() const { return colours_.data(); }

    COLORREF Compute(int32_t px, int32_t py) const {
        const double v = sine_ ? Sine(py) + Sine(px) : EquationValue(px, py, EQUATION_SQUARES);
        return IsMultiple(TruncateToInt(v * alpha_), modulus_) ? COLOUR_RED : COLOUR_WHITE;
    }

private:
    static constexpr int64_t kMaxHalf = 1023;  // a table of at most 16 MB
    static constexpr int64_t kMaxSineHalf = 1 << 16;

    double Sine(int32_t k) const {
        if (k >= -sineHalf_ && k <= sineHalf_) {
            return sines_[size_t(k + sineHalf_)];
        }
        return std::sin(static_cast<double>(k));
    }

    double alpha_;
    int32_t modulus_;
    bool sine_;
    int32_t sineHalf_ = -1;
    std::vector<double> sines_;
    int32_t half_ = 0;
    int32_t side_ = 0;
    std::vector<COLORREF> colours_;
};

// TruncateToInt in a form that vectorises: the value is cut to 64 bits as a double, its low
// 32 bits taken as t - floor(t / 2^32) * 2^32 (every step exact), and shifted into the range
// of a signed 32-bit conversion.
inline int32_t TruncateToIntWide(double v) {
    const double inRange = (v >= -0x1p63 && v < 0x1p63) ? v : 0.0;
    const double t = std::trunc(inRange);
    const double low = t - std::floor(t * 0x1p-32) * 0x1p32;  // in [0, 2^32)
    return int32_t(uint32_t(int32_t(low - 0x1p31)) ^ 0x80000000u);
}

// Projects one row of cells (one phi) exactly as TurnPoint and ProjectPoint do. Every step
// is a correctly rounded IEEE operation or exact, so each instruction set the body is built
// for below gives the same integers.
__attribute__((always_inline)) inline void ProjectRowBody(const double *__restrict rSin,
                                                          const double *__restrict rCos, int32_t n,
                                                          double cosPhi, double sinPhi,
                                                          int32_t *__restrict px,
                                                          int32_t *__restrict py) {
    // The turn by angle 0: cos 0 and sin 0 as values, since infinity times 0 is not 0.
    const double c = 1.0;
    const double s = 0.0;
    for (int32_t j = 0; j < n; ++j) {
        const double x = rSin[j] * cosPhi;
        const double z = rSin[j] * sinPhi;
        const double turnedX = (-x) * c - x * s;
        const double turnedZ = z * c + (-z) * s;
        const double d = turnedZ - EYE_DISTANCE;
        px[j] = TruncateToIntWide((turnedX / d) * PROJECTION_SCALE);
        py[j] = TruncateToIntWide((rCos[j] / d) * PROJECTION_SCALE);
    }
}

// Looks the colours of n cells up in the table, which must not be empty; a cell outside it
// gets 0, which is no colour the grid paints, for the caller to work out. Returns whether any
// cell was outside.
__attribute__((always_inline)) inline bool LookUpColoursBody(
    const int32_t *__restrict px, const int32_t *__restrict py, int32_t n,
    const COLORREF *__restrict table, int32_t half, int32_t side, COLORREF *__restrict colours) {
    uint32_t outside = 0;
    for (int32_t j = 0; j < n; ++j) {
        const uint32_t cx = uint32_t(px[j]) + uint32_t(half);
        const uint32_t cy = uint32_t(py[j]) + uint32_t(half);
        // Masks rather than branches, and index 0 for a cell outside, so that the loop
        // vectorises with gathers.
        const uint32_t inside = 0u - uint32_t((cx < uint32_t(side)) & (cy < uint32_t(side)));
        const COLORREF colour = table[(cy * uint32_t(side) + cx) & inside];
        colours[j] = colour & inside;
        outside |= ~inside;
    }
    return outside != 0;
}

// Widens bounds to take in n points.
__attribute__((always_inline)) inline void WidenBoundsBody(const int32_t *__restrict px,
                                                           const int32_t *__restrict py, int32_t n,
                                                           int32_t *bounds) {
    int32_t minX = bounds[0], maxX = bounds[1], minY = bounds[2], maxY = bounds[3];
    for (int32_t j = 0; j < n; ++j) {
        minX = std::min(minX, px[j]);
        maxX = std::max(maxX, px[j]);
        minY = std::min(minY, py[j]);
        maxY = std::max(maxY, py[j]);
    }
    bounds[0] = minX;
    bounds[1] = maxX;
    bounds[2] = minY;
    bounds[3] = maxY;
}

struct RowKernels {
    void (*projectRow)(const double *, const double *, int32_t, double, double, int32_t *,
                       int32_t *);
    bool (*lookUpColours)(const int32_t *, const int32_t *, int32_t, const COLORREF *, int32_t,
                          int32_t, COLORREF *);
    void (*widenBounds)(const int32_t *, const int32_t *, int32_t, int32_t *);
};

#define EGG_ROW_KERNELS(name, target)                                                           \
    target void name##Project(const double *rSin, const double *rCos, int32_t n, double cosPhi, \
                              double sinPhi, int32_t *px, int32_t *py) {                        \
        ProjectRowBody(rSin, rCos, n, cosPhi, sinPhi, px, py);                                  \
    }                                                                                           \
    target bool name##LookUp(const int32_t *px, const int32_t *py, int32_t n,                   \
                             const COLORREF *table, int32_t half, int32_t side,                 \
                             COLORREF *colours) {                                               \
        return LookUpColoursBody(px, py, n, table, half, side, colours);                        \
    }                                                                                           \
    target void name##Widen(const int32_t *px, const int32_t *py, int32_t n, int32_t *bounds) { \
        WidenBoundsBody(px, py, n, bounds);                                                     \
    }                                                                                           \
    constexpr RowKernels name{name##Project, name##LookUp, name##Widen};

EGG_ROW_KERNELS(kBaseline, )
EGG_ROW_KERNELS(kAvx2, EGG_TARGET_AVX2)
EGG_ROW_KERNELS(kAvx512, EGG_TARGET_AVX512)
#undef EGG_ROW_KERNELS

const RowKernels &ActiveKernels() {
    return ForActiveIsa(kBaseline, kAvx2, kAvx512);
}

// The cells of a run of rows, as the surface takes them.
struct Chunk {
    std::vector<int32_t> x, y;
    std::vector<COLORREF> colour;
    size_t count = 0;

    int32_t bounds[4] = {};  // min x, max x, min y, max y

    PixelRun run() const {
        return {x.data(),  y.data(),  colour.data(), count,    true,
                bounds[0], bounds[1], bounds[2],     bounds[3]};
    }
};

// Everything one draw's cells need, shared by the threads that compute them.
class GridJob {
public:
    GridJob(const EggSettingsRecord &settings, double radius)
        : n_(settings.resolution),
          kernels_(ActiveKernels()),
          tables_(n_, radius),
          colours_(settings, ProjectionBound(radius), n_),
          rowsPerChunk_(std::max<int32_t>(1, int32_t(kCellsPerChunk / n_))),
          chunks_((n_ + rowsPerChunk_ - 1) / rowsPerChunk_) {}

    int32_t chunks() const { return chunks_; }

    // Fills out with the cells of one chunk of rows, in grid order.
    void ComputeChunk(int32_t chunk, Chunk &out) const {
        const size_t n = size_t(n_);
        const int32_t first = chunk * rowsPerChunk_;
        const int32_t last = std::min(n_, first + rowsPerChunk_);
        out.count = size_t(last - first) * n;
        out.x.resize(out.count);
        out.y.resize(out.count);
        out.colour.resize(out.count);
        out.bounds[0] = out.bounds[2] = INT32_MAX;
        out.bounds[1] = out.bounds[3] = INT32_MIN;
        for (int32_t i = first; i < last; ++i) {
            const size_t at = size_t(i - first) * n;
            int32_t *px = out.x.data() + at;
            int32_t *py = out.y.data() + at;
            COLORREF *colour = out.colour.data() + at;
            kernels_.projectRow(tables_.rSin.data(), tables_.rCos.data(), n_, tables_.cosAngle[i],
                                tables_.sinAngle[i], px, py);
            kernels_.widenBounds(px, py, n_, out.bounds);
            if (colours_.side() == 0) {
                for (size_t j = 0; j < n; ++j)
                    colour[j] = colours_.Compute(px[j], py[j]);
            } else if (kernels_.lookUpColours(px, py, n_, colours_.table(), colours_.half(),
                                              colours_.side(), colour)) {
                for (size_t j = 0; j < n; ++j) {
                    if (colour[j] == 0)
                        colour[j] = colours_.Compute(px[j], py[j]);
                }
            }
        }
    }

private:
    static constexpr int64_t kCellsPerChunk = 1 << 14;  // a chunk stays in the L2 cache

    int32_t n_;
    const RowKernels &kernels_;
    GridTables tables_;
    ColourTable colours_;
    int32_t rowsPerChunk_;
    int32_t chunks_;
};

// A counter that threads wait on until it reaches a value. Waiting spins briefly, as the
// value is usually about to arrive, and then sleeps; a change wakes the sleepers only when
// there are any, since a wake-up is a system call.
class Signal {
public:
    int32_t load() const { return value_.load(); }

    void store(int32_t value) {
        value_.store(value);
        if (sleepers_.load() > 0)
            value_.notify_all();
    }

    // Returns once until(value) holds.
    template <typename Until>
    void WaitUntil(Until until) {
        for (int spin = 0; spin < 2048; ++spin) {
            if (until(value_.load()))
                return;
            __builtin_ia32_pause();
        }
        sleepers_.fetch_add(1);
        for (int32_t seen = value_.load(); !until(seen); seen = value_.load()) {
            value_.wait(seen);
        }
        sleepers_.fetch_sub(1);
    }

private:
    std::atomic<int32_t> value_{0};
    std::atomic<int32_t> sleepers_{0};
};

// Plays the chunks onto the surface strictly in order, from a ring of slots deep enough that
// a thread the system holds up for a while seldom stalls the others; the ring bounds the
// memory whatever the resolution. Helper threads claim chunks from the front of the ring.
// This thread delivers; while the chunk it must deliver next is still being computed, it
// claims and computes the last unclaimed chunk of the ring, which is needed only much later.
// So it takes over just as much computing as delivering leaves it time for.
class ChunkPipeline {
public:
    ChunkPipeline(const GridJob &job, int helpers)
        : job_(job), ring_(size_t(std::min(16 * (helpers + 1), 256))) {
        for (int t = 0; t < helpers; ++t)
            helpers_.emplace_back([this] { Help(); });
    }

    ~ChunkPipeline() {
        // Also on an exception from the surface: release every waiting helper and join them.
        stopped_.store(true);
        delivered_.store(INT32_MAX / 2);
    }

    // Returns the last chunk, whose end is the last cell.
    Chunk PlayOnto(DrawingSurface &surface) {
        Chunk scratch;
        if (helpers_.empty()) {
            for (int32_t chunk = 0; chunk < job_.chunks(); ++chunk) {
                job_.ComputeChunk(chunk, scratch);
                surface.SetPixels(scratch.run());
            }
            return scratch;
        }
        for (int32_t chunk = 0; chunk < job_.chunks(); ++chunk) {
            Slot &slot = SlotOf(chunk);
            while (slot.ready.load() != chunk + 1) {
                if (!ComputeFromTheBack(chunk, scratch)) {
                    slot.ready.WaitUntil([chunk](int32_t held) { return held == chunk + 1; });
                }
            }
            surface.SetPixels(slot.cells.run());
            if (chunk == job_.chunks() - 1)
                std::swap(scratch, slot.cells);
            delivered_.store(chunk + 1);
        }
        return scratch;
    }

private:
    // Each slot holds chunks that are a ring's length apart, one at a time; both counters
    // are one more than the chunk they name, 0 for none.
    struct Slot {
        Chunk cells;
        std::atomic<int32_t> claimed{0};
        Signal ready;
    };

    Slot &SlotOf(int32_t chunk) { return ring_[size_t(chunk) % ring_.size()]; }
    int32_t RingSize() const { return int32_t(ring_.size()); }

    // Takes a chunk for the caller; false when another thread has it. The slot must be free,
    // that is the chunk a ring's length before it delivered.
    bool Claim(int32_t chunk) {
        int32_t before = std::max(chunk - RingSize() + 1, 0);
        return SlotOf(chunk).claimed.compare_exchange_strong(before, chunk + 1);
    }

    void Compute(int32_t chunk, Chunk &scratch) {
        job_.ComputeChunk(chunk, scratch);
        Slot &slot = SlotOf(chunk);
        std::swap(slot.cells, scratch);
        slot.ready.store(chunk + 1);
    }

    // Computes the last chunk of the ring from next on that nobody has claimed yet; false
    // when there is none.
    bool ComputeFromTheBack(int32_t next, Chunk &scratch) {
        const int32_t last = std::min(next + RingSize(), job_.chunks()) - 1;
        for (int32_t chunk = last; chunk >= next && chunk >= front_.load(); --chunk) {
            if (Claim(chunk)) {
                Compute(chunk, scratch);
                return true;
            }
        }
        return false;
    }

    void Help() {
        Chunk scratch;
        while (!stopped_.load()) {
            const int32_t chunk = front_.fetch_add(1);
            if (chunk >= job_.chunks())
                return;
            delivered_.WaitUntil([&](int32_t done) { return chunk < done + RingSize(); });
            if (stopped_.load())
                return;
            if (Claim(chunk))
                Compute(chunk, scratch);
        }
    }

    const GridJob &job_;
    std::vector<Slot> ring_;
    std::atomic<int32_t> front_{0};  // the next chunk a helper takes
    Signal delivered_;
    std::atomic<bool> stopped_{false};
    std::vector<std::jthread> helpers_;  // last, so that they join before the rest goes
};

}  // namespace

int DefaultRenderThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : int(std::min(cores, 256u));
}

void DrawGrid(DrawingSurface &surface, const EggSettingsRecord &settings, double radius,
              int threads) {
    if (settings.resolution <= 0) {
        return;
    }
    GridJob job(settings, radius);
    const int helpers = std::min(std::clamp(threads, 1, 256), int(job.chunks())) - 1;
    ChunkPipeline pipeline(job, helpers);
    const Chunk last = pipeline.PlayOnto(surface);
    currentPoint = {last.x[last.count - 1], last.y[last.count - 1]};
}
