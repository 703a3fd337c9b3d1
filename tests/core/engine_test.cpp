// The fast grid against the cell-by-cell formulas: every operation, on every instruction set
// the machine has and on several threads, must be the same.
#include <gtest/gtest.h>

#if defined(__linux__)
#include <sched.h>
#include <sys/resource.h>
#endif

#include <atomic>
#include <cstdlib>
#include <limits>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/grid_engine.h"
#include "core/image_surface.h"
#include "core/indexed_image_surface.h"
#include "core/renderer.h"
#include "core/vector_isa.h"
#include "tests/core/op_log.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct EngineCase {
    const char *name;
    EggSettingsRecord settings;
};

EggSettingsRecord With(void (*change)(EggSettingsRecord &)) {
    EggSettingsRecord s;
    s.resolution = 400;  // enough cells for the colour table at the default radius
    change(s);
    return s;
}

const EngineCase kCases[] = {
    {"defaults", EggSettingsRecord{}},
    {"squares", With([](EggSettingsRecord &s) { s.equation = EQUATION_SQUARES; })},
    {"resolution 1", With([](EggSettingsRecord &s) { s.resolution = 1; })},
    {"resolution 7", With([](EggSettingsRecord &s) { s.resolution = 7; })},
    {"resolution 0", With([](EggSettingsRecord &s) { s.resolution = 0; })},
    {"radius 0", With([](EggSettingsRecord &s) { s.radius = 0.0; })},
    {"radius 100", With([](EggSettingsRecord &s) { s.radius = 100.0; })},
    {"radius 150", With([](EggSettingsRecord &s) { s.radius = 150.0; })},
    {"radius 200", With([](EggSettingsRecord &s) { s.radius = 200.0; })},
    {"radius -40", With([](EggSettingsRecord &s) { s.radius = -40.0; })},
    {"radius infinity", With([](EggSettingsRecord &s) { s.radius = kInf; })},
    {"radius 1e9", With([](EggSettingsRecord &s) { s.radius = 1e9; })},
    {"alpha 1e300", With([](EggSettingsRecord &s) { s.alpha = 1e300; })},
    {"alpha -3.5", With([](EggSettingsRecord &s) { s.alpha = -3.5; })},
    {"modulus -3", With([](EggSettingsRecord &s) { s.modulus = -3; })},
    {"modulus 0", With([](EggSettingsRecord &s) { s.modulus = 0; })},
    {"modulus -1, k = INT32_MIN", With([](EggSettingsRecord &s) {
         s.modulus = -1;
         s.equation = EQUATION_SQUARES;
         s.alpha = 1e6;
     })},
    {"squares beyond 32 bits", With([](EggSettingsRecord &s) {
         s.equation = EQUATION_SQUARES;
         s.alpha = 30000.5;
         s.modulus = 3;
     })},
    {"wrapping squares", With([](EggSettingsRecord &s) {
         s.equation = EQUATION_SQUARES;
         s.radius = 149.5;
         s.modulus = 7;
     })},
};

std::vector<VectorIsa> SupportedIsas() {
    std::vector<VectorIsa> isas;
    for (VectorIsa isa : AllVectorIsas()) {
        if (VectorIsaSupported(isa))
            isas.push_back(isa);
    }
    return isas;
}

class EngineTest : public testing::Test {
protected:
    void TearDown() override { OverrideVectorIsa(std::nullopt); }
};

TEST_F(EngineTest, SameOperationsAsTheFormulas) {
    for (const EngineCase &c : kCases) {
        OpLog plain;
        DrawEgg(plain, c.settings, {.walk = GridWalk::kPlain});
        for (VectorIsa isa : SupportedIsas()) {
            OverrideVectorIsa(isa);
            for (int threads : {1, 3}) {
                SCOPED_TRACE(testing::Message() << c.name << ", " << VectorIsaName(isa) << ", "
                                                << threads << " threads");
                OpLog fast;
                DrawEgg(fast, c.settings, {.threads = threads});
                ASSERT_EQ(fast.ops.size(), plain.ops.size());
                for (size_t n = 0; n < plain.ops.size(); ++n) {
                    ASSERT_EQ(fast.ops[n], plain.ops[n]) << "operation " << n;
                }
                EXPECT_EQ(fast.captions, plain.captions);
            }
        }
    }
}

TEST_F(EngineTest, SamePicturesAsTheFormulas) {
    struct PictureCase {
        EggSettingsRecord settings;
        ClientSize size;
    };
    EggSettingsRecord dense;
    dense.resolution = 1200;
    EggSettingsRecord large = dense;
    large.radius = 40.0;
    large.modulus = 3;
    const PictureCase pictures[] = {
        {dense, {400, 400}},
        {large, {400, 400}},  // the egg is larger than the image: runs cross its edges
        {large, {151, 60}},
        {EggSettingsRecord{}, {0, 0}},
    };
    for (const PictureCase &p : pictures) {
        ImageSurface plain(p.size.width, p.size.height);
        DrawEgg(plain, p.settings, {.walk = GridWalk::kPlain});
        for (VectorIsa isa : SupportedIsas()) {
            OverrideVectorIsa(isa);
            ImageSurface fast(p.size.width, p.size.height);
            DrawEgg(fast, p.settings, {.threads = 2});
            EXPECT_TRUE(fast.image().pixels() == plain.image().pixels())
                << VectorIsaName(isa) << ", radius " << p.settings.radius << ", " << p.size.width
                << "x" << p.size.height;
            // One byte a pixel, from several threads, shows the same.
            IndexedImageSurface indexed(p.size.width, p.size.height);
            DrawEgg(indexed, p.settings, {.threads = 3});
            size_t differing = 0;
            for (int32_t y = 0; y < p.size.height; ++y) {
                for (int32_t x = 0; x < p.size.width; ++x)
                    differing += indexed.image().PixelAt(x, y) != plain.image().pixel(x, y);
            }
            EXPECT_EQ(differing, 0u)
                << VectorIsaName(isa) << ", one byte a pixel, radius " << p.settings.radius << ", "
                << p.size.width << "x" << p.size.height;
        }
    }
}

// Paints as the image surface does, but the grid's pixels go into a layer from every thread,
// and the drawing thread copies the layer onto the image whenever it hears of progress, as a
// window shows its picture growing.
class LayeredImage final : public ImageSurface {
public:
    using ImageSurface::ImageSurface;

    void SetPixels(const PixelRun &run) override { layer_->StorePixels(run); }
    void BeginGrid(uint64_t) override { layer_.emplace(context()); }
    void GridProgress() override {
        EXPECT_EQ(std::this_thread::get_id(), drawing_);
        layer_->CopyOnto(context().buffer());
    }
    void EndGrid() override {
        layer_->CopyOnto(context().buffer());
        layer_.reset();
    }

private:
    std::optional<PixelLayer> layer_;
    std::thread::id drawing_ = std::this_thread::get_id();
};

TEST_F(EngineTest, PixelLayerCopiedWhileThreadsDrawGivesTheImagesPicture) {
    EggSettingsRecord large;
    large.resolution = 1500;
    large.radius = 40.0;
    large.modulus = 3;
    const struct {
        EggSettingsRecord settings;
        ClientSize size;
    } pictures[] = {
        {large, {400, 400}},  // the egg is larger than the image: runs cross its edges
        {large, {151, 60}},
        {EggSettingsRecord{}, {401, 301}},
    };
    for (const auto &p : pictures) {
        ImageSurface expected(p.size.width, p.size.height);
        DrawEgg(expected, p.settings, {.threads = 1});
        for (int threads : {1, 2, 6}) {
            LayeredImage layered(p.size.width, p.size.height);
            DrawEgg(layered, p.settings, {.threads = threads});
            EXPECT_TRUE(layered.image().pixels() == expected.image().pixels())
                << threads << " threads, radius " << p.settings.radius << ", " << p.size.width
                << "x" << p.size.height;
        }
    }
}

TEST_F(EngineTest, ThreadCountDoesNotChangeTheOperations) {
    EggSettingsRecord settings;
    settings.resolution = 1000;
    OpLog one;
    DrawEgg(one, settings, {.threads = 1});
    for (int threads : {2, 4, 7}) {
        OpLog many;
        DrawEgg(many, settings, {.threads = threads});
        EXPECT_TRUE(many.ops == one.ops) << threads << " threads";
    }
}

// A surface whose batch path fails part-way, as a window that loses its context might.
class FailingSurface : public OpLog {
public:
    void SetPixels(const PixelRun &run) override {
        if (++runs_ == 3)
            throw std::runtime_error("surface gone");
        OpLog::SetPixels(run);
    }

private:
    int runs_ = 0;
};

TEST_F(EngineTest, AnExceptionFromTheSurfaceEndsTheDrawCleanly) {
    EggSettingsRecord settings;
    settings.resolution = 1500;
    for (int threads : {1, 4}) {
        FailingSurface surface;
        EXPECT_THROW(DrawEgg(surface, settings, {.threads = threads}), std::runtime_error);
        // The busy caption stays and the drawing context was closed.
        EXPECT_EQ(surface.captions.size(), 1u);
        EXPECT_EQ(surface.ops.back().kind, OpKind::CloseContext);
    }
}

// An image that counts the grid pixels it is given, and asks the draw to stop once the first
// of them have come.
class CancellingImage : public ImageSurface {
public:
    CancellingImage(int32_t width, int32_t height, bool cancels)
        : ImageSurface(width, height), cancels_(cancels) {}

    void SetPixel(int32_t x, int32_t y, COLORREF colour) override {
        Count(1);
        ImageSurface::SetPixel(x, y, colour);
    }
    void SetPixels(const PixelRun &run) override {
        Count(run.Calls());
        ImageSurface::SetPixels(run);
    }
    void EndGrid() override { ended = true; }

    Cancellation cancel;
    std::atomic<uint64_t> pixels{0};
    bool ended = false;

private:
    void Count(uint64_t calls) {
        if (pixels.fetch_add(calls) + calls >= kFirst && cancels_)
            cancel.Request();
    }

    static constexpr uint64_t kFirst = 1000;
    bool cancels_;
};

// Whatever the walk and the threads, a cancel ends the draw part way: the grid is played no
// further, its end is told all the same, and the busy caption stays.
TEST_F(EngineTest, EveryWalkStopsPartWayWhenCancelled) {
    EggSettingsRecord settings;
    settings.resolution = 1200;
    const struct {
        GridWalk walk;
        const char *name;
    } walks[] = {{GridWalk::kCheapest, "cheapest"},
                 {GridWalk::kFull, "full"},
                 {GridWalk::kFast, "fast"},
                 {GridWalk::kPlain, "plain"}};
    for (const auto &[walk, name] : walks) {
        for (int threads : {1, 3}) {
            SCOPED_TRACE(testing::Message() << name << " walk, " << threads << " threads");
            CancellingImage whole(400, 400, false), cancelled(400, 400, true);
            DrawEgg(whole, settings, {.walk = walk, .threads = threads, .cancel = &whole.cancel});
            DrawEgg(cancelled, settings,
                    {.walk = walk, .threads = threads, .cancel = &cancelled.cancel});
            EXPECT_EQ(whole.caption(), FINISHED_CAPTION);
            EXPECT_EQ(cancelled.caption(), BUSY_CAPTION);
            EXPECT_TRUE(cancelled.ended);
            EXPECT_LT(cancelled.pixels.load(), whole.pixels.load() / 2);
        }
    }
}

// Records operations up to a number of SetPixel calls, then stops the draw.
class FirstPixels : public OpLog {
public:
    struct Enough {};
    explicit FirstPixels(size_t pixels) : pixels_(pixels) {}
    void SetPixel(int32_t x, int32_t y, COLORREF colour) override {
        if (pixels_-- == 0)
            throw Enough{};
        OpLog::SetPixel(x, y, colour);
    }

private:
    size_t pixels_;
};

OpLog FirstOperations(const EggSettingsRecord &settings, size_t pixels, int threads) {
    FirstPixels log(pixels);
    if (threads == 0)
        EXPECT_THROW(DrawEgg(log, settings, {.walk = GridWalk::kPlain}), FirstPixels::Enough);
    else
        EXPECT_THROW(DrawEgg(log, settings, {.threads = threads}), FirstPixels::Enough);
    return log;
}

// Rows longer than a chunk are cut into pieces, and past a size the angles are worked out
// chunk by chunk instead of tabled: the first cells are still the formulas' cells.
TEST_F(EngineTest, LongRowsAndUntabledAnglesGiveTheFormulasCells) {
    for (int32_t resolution : {20000, (1 << 21) + 1, 2000000000}) {
        EggSettingsRecord settings;
        settings.resolution = resolution;
        settings.radius = 60.0;
        const size_t pixels = resolution == 20000 ? 70000 : 40000;
        const OpLog plain = FirstOperations(settings, pixels, 0);
        for (int threads : {1, 4}) {
            const OpLog fast = FirstOperations(settings, pixels, threads);
            EXPECT_TRUE(fast.ops == plain.ops) << resolution << ", " << threads << " threads";
        }
    }
}

// These two run in a child process of their own, with its CPUs or memory limited.
#if defined(__linux__)
[[noreturn]] void CountCpusOnOneCpu() {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(0, &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0)
        std::_Exit(2);
    std::_Exit(DefaultRenderThreads() == 1 ? 0 : 1);
}

// The default thread count follows the CPUs this process may run on, not the machine's.
TEST(EngineThreads, DefaultIsTheCpusThisProcessMayRunOn) {
    EXPECT_EXIT(CountCpusOnOneCpu(), testing::ExitedWithCode(0), "");
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The largest resolution draws in bounded memory: the cells begin to arrive under a limit of
// 1 GiB of address space.
[[noreturn]] void DrawTheLargestUnderOneGibibyte() {
    const rlimit limit{rlim_t(1) << 30, rlim_t(1) << 30};
    setrlimit(RLIMIT_AS, &limit);
    EggSettingsRecord settings;
    settings.resolution = INT32_MAX;
    FirstPixels log(200000);
    try {
        DrawEgg(log, settings, {.threads = 4});
    } catch (const FirstPixels::Enough &) {
        std::_Exit(0);
    }
    std::_Exit(1);
}

TEST(EngineMemory, TheLargestResolutionDrawsUnderOneGibibyte) {
    EXPECT_EXIT(DrawTheLargestUnderOneGibibyte(), testing::ExitedWithCode(0), "");
}
#endif
#endif  // __linux__

}  // namespace
