#include "core/grid_engine.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

#include "core/cell_formulas.h"
#include "core/chunk_pipeline.h"
#include "core/colour_table.h"
#include "core/grid_chunk.h"
#include "core/grid_kernels.h"

namespace {

using namespace grid;

// Sines and cosines of the grid angles (i / N) * GRID_HALF_TURN, shared by rows (phi) and
// columns (theta), and the column terms R sin(theta) and R cos(theta) of every cell.
struct AngleTables {
    std::vector<double> sinAngle, cosAngle, rSin, rCos;

    AngleTables(int32_t n, double radius)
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

// What one thread works in, kept from chunk to chunk.
struct Scratch {
    std::vector<int32_t> row;  // one row of projections
    Entries entries;           // a chunk as computed, or unpacked
    std::vector<uint8_t> red;  // a row of the colour table
};

// Everything one draw's cells need, shared by the threads that compute them.
class GridJob {
public:
    GridJob(const EggSettingsRecord &settings, double radius)
        : n_(settings.resolution),
          kernels_(ActiveKernels()),
          angles_(n_, radius),
          colours_(settings, radius, n_, kernels_),
          rowsPerChunk_(RowsPerChunk(n_)),
          chunks_(Chunks(n_)) {}

    static int32_t RowsPerChunk(int32_t n) {
        return std::max<int32_t>(1, int32_t(kCellsPerChunk / n));
    }
    static int32_t Chunks(int32_t n) { return (n + RowsPerChunk(n) - 1) / RowsPerChunk(n); }

    int32_t chunks() const { return chunks_; }
    const RowKernels &kernels() const { return kernels_; }
    ColourTable &colours() { return colours_; }
    const ColourTable &colours() const { return colours_; }

    // Fills out with the cells of one chunk of rows, in grid order, with their colours when
    // painted, and returns how many there are.
    uint32_t ComputeChunk(int32_t chunk, Entries &out, std::vector<int32_t> &row,
                          bool painted = true) const {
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
        const double *rSin = angles_.rSin.data(), *rCos = angles_.rCos.data();
        for (int32_t i = first; i < last; ++i) {
            const double cosPhi = angles_.cosAngle[i], sinPhi = angles_.sinAngle[i];
            if (!kernels_.projectRow(rSin, rCos, n_, cosPhi, sinPhi, px, py))
                kernels_.projectRowAnyValue(rSin, rCos, n_, cosPhi, sinPhi, px, py);
            kernels_.appendCells(px, py, n_, uint32_t(size_t(i - first) * n), out);
        }
        FinishRepeats(out, uint32_t(cells));
        out.bounds[0] = out.bounds[2] = INT32_MAX;
        out.bounds[1] = out.bounds[3] = INT32_MIN;
        kernels_.growBounds(out.x.data(), out.y.data(), int32_t(out.count), out.bounds);
        if (painted)
            PaintEntries(out);
        return uint32_t(cells);
    }

private:
    static constexpr int64_t kCellsPerChunk = 1 << 14;  // a chunk stays in the L2 cache
    static constexpr size_t kPadding = 16;

    void PaintEntries(Entries &out) const {
        const int32_t entries = int32_t(out.count);
        out.colour.Reserve(out.count);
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
    }

    int32_t n_;
    const RowKernels &kernels_;
    AngleTables angles_;
    ColourTable colours_;
    int32_t rowsPerChunk_;
    int32_t chunks_;
};

IntPoint LastPixel(const Entries &entries) {
    return {entries.x.data()[entries.count - 1], entries.y.data()[entries.count - 1]};
}

// One thread delivers in order what about eight compute, so more than that would only wait.
constexpr int kMostThreadsInOrder = 8;
// Chunks a thread takes at once, at most; and takes a thread makes at least, so that the
// threads end together.
constexpr int64_t kMostChunksPerTake = 16;
constexpr int kTakesPerThread = 8;
// A thread pays for its start-up from about this many cells on.
constexpr int64_t kCellsPerThread = 1 << 17;

// The threads that pay for a grid of n x n cells, given threads to use (0 for all).
int ComputingThreads(int threads, int32_t n, bool inOrder) {
    const int64_t cells = int64_t(n) * n;
    const int64_t paying = std::max<int64_t>(1, cells / kCellsPerThread);
    const int most = inOrder ? kMostThreadsInOrder : 1024;
    if (threads <= 0)
        threads = DefaultRenderThreads();
    return int(std::min<int64_t>({threads, most, paying, GridJob::Chunks(n)}));
}

// Plays every chunk onto the surface in order, from whichever thread computed it, and
// returns the pixel of the last cell.
IntPoint PlayInOrder(ChunkPipeline<GridChunk> &pipeline, const GridJob &job,
                     std::vector<Scratch> &scratch, DrawingSurface &surface) {
    const int self = pipeline.threads() - 1;
    IntPoint last{};
    pipeline.InOrder(
        job.chunks(),
        [&](int64_t index, GridChunk &chunk, int thread) {
            Scratch &own = scratch[size_t(thread)];
            if (thread == self) {
                job.ComputeChunk(int32_t(index), chunk.Unpacked(), own.row);
                return;
            }
            const uint32_t cells = job.ComputeChunk(int32_t(index), own.entries, own.row);
            chunk.Hold(own.entries, cells, job.kernels());
        },
        [&](int64_t, const GridChunk &chunk) {
            const Entries &entries = chunk.Open(scratch[size_t(self)].entries, job.kernels());
            surface.SetPixels(entries.run());
            last = LastPixel(entries);
        });
    return last;
}

// Plays each chunk onto the surface from the thread that computes it. A thread takes runs of
// neighbouring chunks: neighbouring rows land on neighbouring pixels, whose cache lines then
// stay with one core.
IntPoint PlayInAnyOrder(ChunkPipeline<GridChunk> &pipeline, const GridJob &job,
                        std::vector<Scratch> &scratch, DrawingSurface &surface) {
    const int64_t chunks = job.chunks();
    const int64_t perTake = std::clamp<int64_t>(
        chunks / (int64_t(kTakesPerThread) * pipeline.threads()), 1, kMostChunksPerTake);
    IntPoint last{};
    pipeline.ForEach((chunks + perTake - 1) / perTake, [&](int64_t take, int thread) {
        Scratch &own = scratch[size_t(thread)];
        const int64_t end = std::min(chunks, (take + 1) * perTake);
        for (int64_t index = take * perTake; index < end; ++index) {
            job.ComputeChunk(int32_t(index), own.entries, own.row);
            surface.SetPixels(own.entries.run());
            if (index == chunks - 1)
                last = LastPixel(own.entries);
        }
    });
    return last;
}

}  // namespace

int DefaultRenderThreads() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0)
        return std::max(1, CPU_COUNT(&cpus));
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : int(cores);
}

void DrawGrid(DrawingSurface &surface, const EggSettingsRecord &settings, double radius,
              int threads) {
    const int32_t n = settings.resolution;
    if (n <= 0) {
        return;
    }
    const bool anyOrder = surface.TakesPixelsInAnyOrder();
    ChunkPipeline<GridChunk> pipeline(ComputingThreads(threads, n, !anyOrder) - 1);
    std::vector<Scratch> scratch(size_t(pipeline.threads()));
    GridJob job(settings, radius);

    pipeline.ForEach(job.colours().rows(), [&](int64_t row, int thread) {
        job.colours().FillRow(int32_t(row), scratch[size_t(thread)].red);
    });
    const IntPoint last = anyOrder ? PlayInAnyOrder(pipeline, job, scratch, surface)
                                   : PlayInOrder(pipeline, job, scratch, surface);
    const int passes = 1 + std::max(0, surface.MorePositionPasses());
    for (int pass = 1; pass < passes; ++pass) {
        pipeline.ForEach(job.chunks(), [&](int64_t index, int thread) {
            Scratch &own = scratch[size_t(thread)];
            job.ComputeChunk(int32_t(index), own.entries, own.row, false);
            PixelRun run = own.entries.run();
            run.colour = nullptr;
            surface.SetPositions(pass, run, job.colours());
        });
    }
    currentPoint = last;
}
