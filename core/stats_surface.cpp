#include "core/stats_surface.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

#include "core/colour.h"
#include "core/shared_store.h"
#include "core/vector_isa.h"
#include "os/page_memory.h"

namespace {

// Zeroed elements in memory that is paged in as it is first written.
template <typename T>
struct ZeroedArray {
    explicit ZeroedArray(size_t count)
        : memory(count * sizeof(T)), data(static_cast<T *>(memory.data())) {}

    PageMemory memory;
    T *data;
};

template <typename T>
SharedRef<T> Shared(T &value) {
    return SharedRef<T>(value);
}

void LowerTo(std::atomic<int32_t> &bound, int32_t value) {
    int32_t now = bound.load(std::memory_order_relaxed);
    while (value < now && !bound.compare_exchange_weak(now, value, std::memory_order_relaxed)) {
    }
}

void RaiseTo(std::atomic<int32_t> &bound, int32_t value) {
    int32_t now = bound.load(std::memory_order_relaxed);
    while (value > now && !bound.compare_exchange_weak(now, value, std::memory_order_relaxed)) {
    }
}

// Two independent hashes of a position: one places it in the table, the other picks its pass.
uint64_t Mix(uint64_t k) {
    k ^= k >> 30;
    k *= 0xbf58476d1ce4e5b9u;
    k ^= k >> 27;
    k *= 0x94d049bb133111ebu;
    return k ^ (k >> 31);
}
uint64_t PlaceHash(uint64_t key) {
    return Mix(key);
}
uint64_t PassHash(uint64_t key) {
    return Mix(key + 0x9e3779b97f4a7c15u);
}

uint64_t KeyOf(int32_t x, int32_t y) {
    return uint64_t(uint32_t(x)) << 32 | uint32_t(y);
}

// Adds up the set and red bits of words of the plane.
__attribute__((always_inline)) inline void CountBitsBody(const uint64_t *words, size_t count,
                                                         uint64_t &pixels, uint64_t &red) {
    uint64_t set = 0, painted = 0;
    for (size_t w = 0; w < count; ++w) {
        set += uint64_t(std::popcount(words[w] & 0x5555555555555555u));
        painted += uint64_t(std::popcount(words[w] & 0xAAAAAAAAAAAAAAAAu));
    }
    pixels += set;
    red += painted;
}

using CountBits = void (*)(const uint64_t *words, size_t count, uint64_t &pixels, uint64_t &red);

#define EGG_COUNT_BITS(name, target)                                                         \
    target void name(const uint64_t *words, size_t count, uint64_t &pixels, uint64_t &red) { \
        CountBitsBody(words, count, pixels, red);                                            \
    }
EGG_COUNT_BITS(CountBitsBaseline, )
#define EGG_WIDER_COUNT_BITS(isa, target) EGG_COUNT_BITS(CountBits##isa, target)
EGG_EACH_WIDER_ISA(EGG_WIDER_COUNT_BITS)
#undef EGG_WIDER_COUNT_BITS
#undef EGG_COUNT_BITS

}  // namespace

// Positions near the centre, where nearly all of them fall, as two bits each over a square:
// set, and red as last painted. Threads mark them with atomic operations, after a look that
// saves them (and the cache line) when the bits are right already.
class StatsSurface::DensePlane {
public:
    static constexpr int32_t kHalf = 8192;
    static constexpr int32_t kSide = 2 * kHalf + 1;
    static constexpr size_t kWordsPerRow = (size_t(kSide) + 31) / 32;

    DensePlane() : words_(kWordsPerRow * size_t(kSide)) {}

    static bool Holds(int32_t x, int32_t y) {
        return x >= -kHalf && x <= kHalf && y >= -kHalf && y <= kHalf;
    }

    void Mark(int32_t x, int32_t y, bool red) {
        const size_t column = size_t(x + kHalf), row = size_t(y + kHalf);
        const unsigned shift = 2 * unsigned(column % 32);
        const uint64_t bits = uint64_t(red ? 3 : 1) << shift;
        auto word = Shared(words_.data[row * kWordsPerRow + column / 32]);
        const uint64_t now = word.load(std::memory_order_relaxed) & uint64_t(3) << shift;
        if (now == bits)
            return;
        // Mostly the first mark of the position: one OR.
        if (!red && (now & uint64_t(2) << shift) != 0)
            word.fetch_and(~(uint64_t(2) << shift), std::memory_order_relaxed);
        if ((now | bits) != now)
            word.fetch_or(bits, std::memory_order_relaxed);
    }

    // Takes in the bounds of what a run marked.
    void Include(int32_t minX, int32_t maxX, int32_t minY, int32_t maxY) {
        LowerTo(minX_, minX);
        RaiseTo(maxX_, maxX);
        LowerTo(minY_, minY);
        RaiseTo(maxY_, maxY);
    }

    void Count(uint64_t &pixels, uint64_t &red) const {
        if (minX_.load() > maxX_.load())
            return;
        const size_t firstWord = size_t(minX_.load() + kHalf) / 32;
        const size_t words = size_t(maxX_.load() + kHalf) / 32 - firstWord + 1;
        const CountBits count = ForActiveIsa<CountBits>(EGG_ISA_VERSIONS(CountBits));
        for (int32_t y = minY_.load(); y <= maxY_.load(); ++y)
            count(words_.data + size_t(y + kHalf) * kWordsPerRow + firstWord, words, pixels, red);
    }

private:
    ZeroedArray<uint64_t> words_;
    std::atomic<int32_t> minX_{INT32_MAX}, maxX_{INT32_MIN}, minY_{INT32_MAX}, maxY_{INT32_MIN};
};

// Positions outside the plane, one pass's share at a time, in an open-addressing table that
// threads fill with compare-and-swap. A slot holds its position plus one (0 is free: the
// position whose key is all ones lies in the plane). A position of another pass counts as
// free, so the table need not be cleared between passes.
class StatsSurface::SparseTable {
public:
    explicit SparseTable(uint64_t keys)
        : mask_(std::bit_ceil(2 * std::max<uint64_t>(keys, 1024)) - 1),
          slots_(mask_ + 1),
          red_(mask_ + 1),
          touched_((mask_ >> kBlockShift) / 64 + 1) {}

    // Adds the position unless it is there; red() is its colour, which one already there
    // takes too when repaint says so.
    template <typename Stale, typename Red>
    void Insert(uint64_t key, Stale &&stale, Red &&red, bool repaint) {
        const uint64_t stored = key + 1;
        for (uint64_t i = PlaceHash(key) & mask_, probes = 0;; i = (i + 1) & mask_) {
            if (++probes > mask_)
                throw std::length_error("more distinct positions than the table holds");
            auto slot = Shared(slots_.data[i]);
            uint64_t now = slot.load(std::memory_order_relaxed);
            while (now != stored && (now == 0 || stale(now - 1))) {
                if (slot.compare_exchange_weak(now, stored, std::memory_order_relaxed)) {
                    Shared(red_.data[i]).store(red(), std::memory_order_relaxed);
                    Touch(i);
                    return;
                }
            }
            if (now == stored) {
                if (repaint) {
                    auto colour = Shared(red_.data[i]);
                    if (colour.load(std::memory_order_relaxed) != red())
                        colour.store(red(), std::memory_order_relaxed);
                }
                return;
            }
        }
    }

    // The positions for which held(key) says yes, and how many of them are red.
    template <typename Held>
    void Count(Held &&held, uint64_t &pixels, uint64_t &red) const {
        const uint64_t blocks = (mask_ >> kBlockShift) + 1;
        for (uint64_t block = 0; block < blocks; ++block) {
            if ((touched_.data[block / 64] >> (block % 64) & 1) == 0)
                continue;
            const uint64_t first = block << kBlockShift;
            const uint64_t last = std::min(mask_, first + (uint64_t(1) << kBlockShift) - 1);
            for (uint64_t i = first; i <= last; ++i) {
                if (slots_.data[i] != 0 && held(slots_.data[i] - 1)) {
                    ++pixels;
                    red += red_.data[i];
                }
            }
        }
    }

private:
    // The blocks of slots ever written, so that counting reads only those.
    static constexpr unsigned kBlockShift = 9;  // a page of slots
    void Touch(uint64_t slot) {
        const uint64_t block = slot >> kBlockShift;
        auto word = Shared(touched_.data[block / 64]);
        const uint64_t bit = uint64_t(1) << (block % 64);
        if ((word.load(std::memory_order_relaxed) & bit) == 0)
            word.fetch_or(bit, std::memory_order_relaxed);
    }

    uint64_t mask_;
    ZeroedArray<uint64_t> slots_;
    ZeroedArray<uint8_t> red_;
    ZeroedArray<uint64_t> touched_;
};

StatsSurface::StatsSurface(uint64_t keysPerPass)
    : keysPerPass_(std::max<uint64_t>(keysPerPass, 1)),
      dense_(std::make_unique<DensePlane>()),
      tableKeys_(keysPerPass_) {}

StatsSurface::~StatsSurface() = default;

void StatsSurface::BeginGrid(uint64_t cells) {
    firstSlices_ = std::max<uint64_t>(1, (cells + keysPerPass_ - 1) / keysPerPass_);
    tableKeys_ = std::min(cells, keysPerPass_);
}

int64_t StatsSurface::PassOf(uint64_t hash) const {
    if (hash % firstSlices_ == 0)
        return 0;
    if (moreSlices_ == 0)
        return -1;  // not known yet
    return 1 + int64_t((hash / firstSlices_) % moreSlices_);
}

void StatsSurface::MarkFar(int32_t x, int32_t y, int64_t pass, const COLORREF *colour,
                           const PixelColours *colours, uint64_t &farEntries) {
    ++farEntries;
    const uint64_t key = KeyOf(x, y);
    if (PassOf(PassHash(key)) != pass)
        return;
    std::call_once(sparseOnce_, [this] { sparse_ = std::make_unique<SparseTable>(tableKeys_); });
    sparse_->Insert(
        key, [this, pass](uint64_t held) { return PassOf(PassHash(held)) != pass; },
        [&] { return uint8_t((colour != nullptr ? *colour : colours->At(x, y)) == COLOUR_RED); },
        colour != nullptr);
}

void StatsSurface::SetPixel(int32_t x, int32_t y, COLORREF colour) {
    SetPixels(PixelRun{&x, &y, &colour, 1});
}

void StatsSurface::SetPixels(const PixelRun &run) {
    uint64_t cells = 0, redCells = 0, farEntries = 0;
    // A run whose bounds lie in the plane, as the grid's nearly always do, needs no test
    // for each position.
    const bool inPlane = run.bounded && DensePlane::Holds(run.minX, run.minY) &&
                         DensePlane::Holds(run.maxX, run.maxY);
    int32_t minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;
    if (inPlane) {
        minX = run.minX, maxX = run.maxX, minY = run.minY, maxY = run.maxY;
    }
    for (size_t i = 0; i < run.count; ++i) {
        const int32_t x = run.x[i], y = run.y[i];
        const bool red = run.colour[i] == COLOUR_RED;
        const uint32_t calls = run.Repeat(i);
        cells += calls;
        redCells += red ? calls : 0;
        if (inPlane) {
            dense_->Mark(x, y, red);
        } else if (DensePlane::Holds(x, y)) {
            dense_->Mark(x, y, red);
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        } else {
            MarkFar(x, y, 0, &run.colour[i], nullptr, farEntries);
        }
    }
    dense_->Include(minX, maxX, minY, maxY);
    cells_.fetch_add(cells, std::memory_order_relaxed);
    redCells_.fetch_add(redCells, std::memory_order_relaxed);
    farEntries_.fetch_add(farEntries, std::memory_order_relaxed);
}

int64_t StatsSurface::MorePositionPasses() {
    const uint64_t far = farEntries_.load();
    if (firstSlices_ == 1 || far == 0)
        return 0;
    moreSlices_ = (far + keysPerPass_ - 1) / keysPerPass_;
    return int64_t(moreSlices_);
}

void StatsSurface::SetPositions(int64_t pass, const PixelRun &run, const PixelColours &colours) {
    if (pass < 1 || uint64_t(pass) > moreSlices_)
        return;
    if (pass != pass_.load(std::memory_order_acquire)) {
        // The first call of a pass: the one before it has ended, and its count is taken
        // before its positions turn free.
        std::lock_guard lock(passMutex_);
        if (pass != pass_.load(std::memory_order_relaxed)) {
            EndPass();
            pass_.store(pass, std::memory_order_release);
        }
    }
    uint64_t farEntries = 0;
    for (size_t i = 0; i < run.count; ++i) {
        if (!DensePlane::Holds(run.x[i], run.y[i]))
            MarkFar(run.x[i], run.y[i], pass, nullptr, &colours, farEntries);
    }
}

void StatsSurface::EndPass() {
    if (!sparse_)
        return;
    const int64_t pass = pass_.load();
    sparse_->Count([this, pass](uint64_t key) { return PassOf(PassHash(key)) == pass; }, farPixels_,
                   redFarPixels_);
}

GridStats StatsSurface::Totals() const {
    GridStats stats{cells_.load(), redCells_.load(), farPixels_, redFarPixels_};
    dense_->Count(stats.gridPixels, stats.redGridPixels);
    if (sparse_) {
        const int64_t pass = pass_.load();
        sparse_->Count([this, pass](uint64_t key) { return PassOf(PassHash(key)) == pass; },
                       stats.gridPixels, stats.redGridPixels);
    }
    return stats;
}
