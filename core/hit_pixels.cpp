#include "core/hit_pixels.h"

#include <algorithm>
#include <cmath>

#include "core/cell_formulas.h"
#include "core/grid_angles.h"
#include "core/grid_kernels.h"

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

thread_local uint64_t lastWork = 0;

// The largest double below pi / 2: an angle up to it lies where sine rises.
constexpr double kBelowQuarterTurn = 0x1.921fb54442d18p0;

// Work, in about one cell's projection, of the other steps.
constexpr uint64_t kEnclosureWork = 24;
constexpr uint64_t kSinCosWork = 10;
constexpr uint64_t kTickWork = 1 << 14;

// A block whose enclosure spans at most this many pixels each way is swept for witnesses on
// kSweepSide x kSweepSide of its cells, spread evenly; a block of at most kLeafCells cells is
// computed whole when its enclosure cannot decide it.
constexpr int32_t kSweepBox = 32;
constexpr int32_t kSweepSide = 56;
constexpr uint64_t kLeafCells = 256;
// Boxes of at most this many pixels have their pixels without a witness tested one by one
// against the distances from the centre the block reaches, for radii that keep the eye well
// outside the sphere.
constexpr int64_t kMostRadialPixels = 64;
constexpr double kMostRadialRadius = 149.0;

struct Range {
    double lo, hi;
};

struct Span {
    int32_t lo = 0, hi = -1;
    bool single = false;  // every value gives the one pixel lo, none outside the window
    bool empty() const { return hi < lo; }
};

struct Box {
    Span x, y;
    bool unbounded = false;            // the whole rectangle, as the quotients may take any value
    Range z{0.0, 0.0};                 // the cells' z, and their values before the truncation, for
    Range vx{0.0, 0.0}, vy{0.0, 0.0};  // RadiallyMissed
    bool empty() const { return x.empty() || y.empty(); }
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

// Rounding to nearest is monotone, so the rounded product or quotient of any two values of two
// ranges lies between the rounded products or quotients of their ends.
Range Times(double k, const Range &r) {
    const double a = k * r.lo, b = k * r.hi;
    return {std::min(a, b), std::max(a, b)};
}

Range Times(const Range &p, const Range &q) {
    const double a = p.lo * q.lo, b = p.lo * q.hi, c = p.hi * q.lo, d = p.hi * q.hi;
    return {std::min({a, b, c, d}), std::max({a, b, c, d})};
}

// q must not contain 0.
Range Over(const Range &p, const Range &q) {
    const double a = p.lo / q.lo, b = p.lo / q.hi, c = p.hi / q.lo, d = p.hi / q.hi;
    return {std::min({a, b, c, d}), std::max({a, b, c, d})};
}

Span Clip(int32_t lo, int32_t hi, int32_t low, int32_t high) {
    return {std::max(lo, low), std::min(hi, high), false};
}

// The pixels from low to high that TruncateToInt gives some value of v.
Span PixelSpan(const Range &v, int32_t low, int32_t high) {
    if (std::isnan(v.lo) || std::isnan(v.hi))
        return {low, high};
    // Between -2^31 - 1 and 2^31 the truncation neither wraps nor fails, and it is monotone.
    if (v.lo > -0x1p31 - 1.0 && v.hi < 0x1p31) {
        const int32_t first = int32_t(v.lo), last = int32_t(v.hi);
        Span span = Clip(first, last, low, high);
        span.single = first == last && !span.empty();
        return span;
    }
    // Further out it keeps the low 32 bits of the truncation to 64 bits, and it gives 0 beyond
    // 64 bits.
    Span out;
    const bool zero = !(v.lo >= -0x1p63) || !(v.hi < 0x1p63);
    const double a = std::max(v.lo, -0x1p63), b = std::min(v.hi, 0x1.fffffffffffffp62);
    if (a <= b) {
        const int64_t ta = int64_t(a), tb = int64_t(b);
        const uint64_t length = uint64_t(tb) - uint64_t(ta);
        if (length >= (uint64_t(1) << 31)) {
            out = {low, high};
        } else {
            // The pixels form an arc of the circle of 2^32 values shorter than half of it,
            // which meets the window's arc, far shorter, in one piece at most.
            const uint32_t start = uint32_t(uint64_t(ta));
            const uint32_t past = uint32_t(low) - start;  // how far low lies past the start
            const int64_t width = int64_t(high) - low;
            if (past <= length) {
                out = {low,
                       int32_t(std::min<int64_t>(high, int64_t(low) + int64_t(length - past)))};
            } else if (const uint32_t ahead = start - uint32_t(low); ahead <= width) {
                const int64_t first = int64_t(low) + ahead;
                out = {int32_t(first), int32_t(std::min<int64_t>(high, first + int64_t(length)))};
            }
        }
    }
    if (zero && low <= 0 && 0 <= high)
        out = out.empty() ? Span{0, 0} : Span{std::min(out.lo, 0), std::max(out.hi, 0)};
    return out;
}

struct Block {
    int32_t i0, i1, j0, j1;  // rows and columns, both ends included
    // Angles at or beyond the ends of the rows' and the columns', with their sines and
    // cosines: worked out once, where a block is halved, for both halves.
    Trig phiLo, phiHi, thetaLo, thetaHi;

    uint64_t rows() const { return uint64_t(int64_t(i1) - i0 + 1); }
    uint64_t columns() const { return uint64_t(int64_t(j1) - j0 + 1); }
    uint64_t cells() const { return rows() * columns(); }
};

class HitSearch {
public:
    HitSearch(int32_t n, double radius, const LogicalRect &rect, const HitSearchLimits &limits)
        : n_(n),
          dn_(static_cast<double>(n)),
          radius_(radius),
          rect_(rect),
          limits_(limits),
          kernels_(grid::ActiveKernels()),
          hit_(rect) {}

    std::optional<PixelSet> Run() {
        Block all = All();
        const bool decided = Witness(all) && Decide(all);
        Tell();
        if (decided && limits_.decided)
            limits_.decided(decided_);
        if (!decided)
            return std::nullopt;
        return std::move(hit_);
    }

    uint64_t work() const { return work_; }

private:
    void Hit(int32_t x, int32_t y) {
        if (hit_.Insert(x, y) && limits_.found) {
            foundX_.push_back(x);
            foundY_.push_back(y);
        }
    }

    void Tell() {
        if (!foundX_.empty() && limits_.found)
            limits_.found(foundX_, foundY_);
        foundX_.clear();
        foundY_.clear();
    }

    // Counts work, and says false once the limits end the search.
    bool Spend(uint64_t work) {
        work_ += work;
        if (work_ >= nextTick_) {
            nextTick_ = work_ + kTickWork;
            Tell();
            if (limits_.decided && counting_)
                limits_.decided(decided_);
            if (limits_.tick)
                limits_.tick();
            if (limits_.cancel != nullptr && limits_.cancel->requested())
                stopped_ = true;
        }
        if (work_ > limits_.budget)
            stopped_ = true;
        return !stopped_;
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
                vy};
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
    // the full walk does, and takes in the pixels they land on.
    template <typename RowAt, typename ColumnAt>
    bool Project(int32_t rows, RowAt rowAt, int32_t columns, ColumnAt columnAt) {
        rSin_.resize(size_t(columns));
        rCos_.resize(size_t(columns));
        px_.resize(size_t(columns) + kPadding);
        py_.resize(size_t(columns) + kPadding);
        for (int32_t c = 0; c < columns; ++c)
            grid::ColumnTerms(columnAt(c), 1, dn_, radius_, &rSin_[size_t(c)], &rCos_[size_t(c)]);
        if (!Spend(uint64_t(columns) * kSinCosWork))
            return false;
        for (int32_t r = 0; r < rows; ++r) {
            double sinPhi, cosPhi;
            grid::GridSinCos(rowAt(r), dn_, sinPhi, cosPhi);
            if (!kernels_.projectRow(rSin_.data(), rCos_.data(), columns, cosPhi, sinPhi,
                                     px_.data(), py_.data()))
                kernels_.projectRowAnyValue(rSin_.data(), rCos_.data(), columns, cosPhi, sinPhi,
                                            px_.data(), py_.data());
            // Neighbouring cells mostly share a pixel: each run of them is taken in once.
            int32_t lastX = ~px_[0], lastY = 0;
            for (int32_t c = 0; c < columns; ++c) {
                const int32_t x = px_[size_t(c)], y = py_[size_t(c)];
                if (x == lastX && y == lastY)
                    continue;
                lastX = x;
                lastY = y;
                if (rect_.Contains(x, y))
                    Hit(x, y);
            }
            if (!Spend(uint64_t(columns) + kSinCosWork))
                return false;
        }
        return true;
    }

    bool ProjectAll(const Block &b) {
        return Project(
            int32_t(b.rows()), [&](int32_t r) { return b.i0 + r; }, int32_t(b.columns()),
            [&](int32_t c) { return b.j0 + c; });
    }

    // kSweepSide cells each way, from end to end, or all of them in a narrower block.
    bool Sweep(const Block &b) {
        const auto spread = [](int32_t first, uint64_t count) {
            const int32_t side = int32_t(std::min<uint64_t>(count, kSweepSide));
            return std::pair{side, [first, count, side](int32_t k) {
                                 return side == 1
                                            ? first
                                            : int32_t(first + int64_t((count - 1) * uint64_t(k) /
                                                                      uint64_t(side - 1)));
                             }};
        };
        const auto [rows, rowAt] = spread(b.i0, b.rows());
        const auto [columns, columnAt] = spread(b.j0, b.columns());
        return Project(rows, rowAt, columns, columnAt);
    }

    Block All() const {
        const Trig first(grid::GridAngle(0, dn_)), last(grid::GridAngle(n_ - 1, dn_));
        return {0, n_ - 1, 0, n_ - 1, first, last, first, last};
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
        first.*high = middle;
        first.*highEnd = at;
        second.*low = middle + 1;
        second.*lowEnd = at;
        return {first, second};
    }

    // Whether every cell lands on the one pixel; clipped to the window, a span of one pixel
    // need not say so.
    static bool OnePixel(const Box &box) { return box.x.single && box.y.single; }

    // What a phase does with one block whose enclosure has a pixel still without a witness.
    enum class Next { kDone, kHalve, kStop };

    // Both phases go breadth first, so that where the enclosures are wide (around the eye's
    // plane, for a radius of 150 or more, or along the grid's edges) they do not dig deep
    // before the easy pixels elsewhere have their witnesses.
    template <typename Undecided>
    bool Levels(const Block &all, Undecided undecided) {
        std::vector<Block> level{all}, next;
        while (!level.empty()) {
            next.clear();
            for (Block &b : level) {
                if (!Spend(kEnclosureWork))
                    return false;
                const Box box = Enclose(b);
                const uint64_t cells = counting_ ? b.cells() : 0;
                if (box.empty()) {
                    decided_ += cells;
                    continue;
                }
                // Every cell of the block lands on the one pixel.
                if (OnePixel(box)) {
                    Hit(box.x.lo, box.y.lo);
                    decided_ += cells;
                    continue;
                }
                if (hit_.ContainsAll(box.x.lo, box.x.hi, box.y.lo, box.y.hi)) {
                    decided_ += cells;
                    continue;
                }
                if (int64_t(box.x.hi - box.x.lo + 1) * (box.y.hi - box.y.lo + 1) <=
                        kMostRadialPixels &&
                    RadiallyMissed(box)) {
                    decided_ += cells;
                    continue;
                }
                switch (undecided(b, box)) {
                    case Next::kDone:
                        decided_ += cells;
                        break;
                    case Next::kHalve: {
                        const auto [first, second] = Halves(b);
                        next.push_back(first);
                        next.push_back(second);
                        break;
                    }
                    case Next::kStop:
                        return false;
                }
            }
            level.swap(next);
        }
        return true;
    }

    // The first phase: witnesses for most of the pixels, cheaply, from a sweep of each block
    // that covers few pixels, so that the second phase can drop most blocks at once.
    bool Witness(const Block &all) {
        // Blocks around the eye's plane, where the quotients may take any value, are left to
        // the second phase once they are a millionth of the grid: they hardly ever land in the
        // window, and what is left of it by then is mostly decided.
        const uint64_t mostUnbounded = all.cells() >> 20;
        return Levels(all, [this, mostUnbounded](Block &b, const Box &box) {
            if (box.unbounded && b.cells() <= mostUnbounded)
                return Next::kDone;
            if ((box.x.hi - box.x.lo < kSweepBox && box.y.hi - box.y.lo < kSweepBox) ||
                b.cells() <= kLeafCells)
                return Sweep(b) ? Next::kDone : Next::kStop;
            return Next::kHalve;
        });
    }

    // The second phase proves the rest: a block drops out once its enclosure holds no pixel
    // still without a witness; one that stays undecided is halved, down to blocks small enough
    // to compute cell by cell. A pixel with no witness at the end is missed by every cell.
    bool Decide(Block &all) {
        counting_ = true;
        return Levels(all, [this](Block &b, const Box &) {
            if (b.cells() <= kLeafCells)
                return ProjectAll(b) ? Next::kDone : Next::kStop;
            return Next::kHalve;
        });
    }

    static constexpr size_t kPadding = 16;  // the wide kernels may write one vector past the end

    int32_t n_;
    double dn_;
    double radius_;
    LogicalRect rect_;
    const HitSearchLimits &limits_;
    const grid::RowKernels &kernels_;
    PixelSet hit_;
    uint64_t work_ = 0;
    uint64_t nextTick_ = kTickWork;
    bool stopped_ = false;
    std::vector<double> rSin_, rCos_;
    std::vector<int32_t> px_, py_;
    std::vector<int32_t> foundX_, foundY_;  // hit since found was last told
    bool counting_ = false;                 // in the second phase, which decides cells
    uint64_t decided_ = 0;                  // cells of the blocks it has decided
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
