// Cells per second of the grid: the fast engine, on one thread and on all cores, against the
// cell-by-cell formulas, at the resolutions a user reaches.
#include <benchmark/benchmark.h>

#include "core/grid_engine.h"
#include "core/renderer.h"

namespace {

// Takes the operations and keeps only a checksum, so that the surface costs next to nothing.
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
        sum_ += uint32_t(x) * 3 + uint32_t(y) * 5 + colour;
    }
    void SetPixels(const PixelRun &run) override {
        for (size_t i = 0; i < run.count; ++i)
            SetPixel(run.x[i], run.y[i], run.colour[i]);
    }
    uint64_t sum() const { return sum_; }

private:
    uint64_t sum_ = 0;
};

template <typename Draw>
void Run(benchmark::State &state, Draw draw) {
    EggSettingsRecord settings;
    settings.resolution = int32_t(state.range(0));
    for (auto _ : state) {
        ChecksumSurface surface;
        draw(surface, settings);
        benchmark::DoNotOptimize(surface.sum());
    }
    const double cells = double(settings.resolution) * settings.resolution;
    state.counters["cells/s"] =
        benchmark::Counter(cells, benchmark::Counter::kIsIterationInvariantRate);
}

void Plain(benchmark::State &state) {
    Run(state, [](DrawingSurface &s, const EggSettingsRecord &e) { DrawEggPlain(s, e); });
}

// The second argument is the number of threads; 0 stands for all cores.
void Fast(benchmark::State &state) {
    const int threads = state.range(1) > 0 ? int(state.range(1)) : DefaultRenderThreads();
    Run(state,
        [threads](DrawingSurface &s, const EggSettingsRecord &e) { DrawEgg(s, e, threads); });
}

}  // namespace

BENCHMARK(Plain)->Arg(720)->Arg(4000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Fast)
    ->ArgsProduct({{720, 4000, 10000}, {1, 2, 0}})
    ->ArgNames({"resolution", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
