// Cells per second of the grid: the fast engine on 1, 2, 4, 8 and all the CPUs this process
// may use, against the cell-by-cell formulas, at the resolutions a user reaches. Run it with
// --benchmark_enable_random_interleaving and repetitions to compare figures of one sitting.
#include <benchmark/benchmark.h>

#include <atomic>

#include "core/grid_engine.h"
#include "core/renderer.h"

namespace {

// Takes the operations and keeps only a checksum, so that the surface costs next to nothing.
// The sum is the same whatever order the runs come in, so it takes them from any thread.
class ChecksumSurface : public DrawingSurface {
public:
    void SetCaption(const char *) override {}
    ClientSize GetClientSize() override { return {400, 400}; }
    void EraseClientArea() override {}
    void SetWindowOrigin(int32_t, int32_t) override {}
    void SelectWhitePen() override {}
    void MoveTo(int32_t, int32_t) override {}
    void LineTo(int32_t, int32_t) override {}
    void SetPixel(int32_t x, int32_t y, COLORREF colour) override {
        SetPixels(PixelRun{&x, &y, &colour, 1});
    }
    void SetPixels(const PixelRun &run) override {
        uint64_t sum = 0;
        for (size_t i = 0; i < run.count; ++i)
            sum += uint32_t(run.x[i]) * 3 + uint32_t(run.y[i]) * 5 + run.colour[i];
        sum_.fetch_add(sum, std::memory_order_relaxed);
    }
    bool TakesPixelsInAnyOrder() const override { return inAnyOrder_; }
    uint64_t sum() const { return sum_.load(); }

    bool inAnyOrder_ = true;

private:
    std::atomic<uint64_t> sum_{0};
};

template <typename Draw>
void Run(benchmark::State &state, Draw draw, bool inAnyOrder = true) {
    EggSettingsRecord settings;
    settings.resolution = int32_t(state.range(0));
    for (auto _ : state) {
        ChecksumSurface surface;
        surface.inAnyOrder_ = inAnyOrder;
        draw(surface, settings);
        benchmark::DoNotOptimize(surface.sum());
    }
    const double cells = double(settings.resolution) * settings.resolution;
    state.counters["cells/s"] =
        benchmark::Counter(cells, benchmark::Counter::kIsIterationInvariantRate);
}

void Plain(benchmark::State &state) {
    Run(state, [](DrawingSurface &s, const EggSettingsRecord &e) {
        DrawEgg(s, e, {.walk = GridWalk::kPlain});
    });
}

// The second argument is the number of threads; 0 stands for all the CPUs.
void Fast(benchmark::State &state) {
    const int threads = int(state.range(1));
    Run(state, [threads](DrawingSurface &s, const EggSettingsRecord &e) {
        DrawEgg(s, e, {.threads = threads});
    });
}

// The same, delivered in grid order as a recording or a window takes it.
void InOrder(benchmark::State &state) {
    const int threads = int(state.range(1));
    Run(
        state,
        [threads](DrawingSurface &s, const EggSettingsRecord &e) {
            DrawEgg(s, e, {.threads = threads});
        },
        false);
}

}  // namespace

BENCHMARK(Plain)->Arg(720)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Fast)
    ->ArgsProduct({{720, 4000, 20000, 30000}, {1, 2, 4, 8, 0}})
    ->ArgNames({"resolution", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(InOrder)
    ->ArgsProduct({{4000, 20000}, {1, 0}})
    ->ArgNames({"resolution", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
