#include "core/grid_engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

#include "core/cell_formulas.h"
#include "core/chunk_pipeline.h"
#include "core/colour_table.h"
#include "core/fast_draw.h"
#include "core/grid_angles.h"
#include "core/grid_chunk.h"
#include "core/grid_kernels.h"
#include "os/cpus.h"

namespace {

using namespace grid;

// What one thread works in, kept from chunk to chunk.
struct Scratch {
    std::vector<int32_t> row;   // one row of projections
    std::vector<double> terms;  // the column terms of a chunk, when not tabled
    Entries entries;            // a chunk as computed, or unpacked
    std::vector<uint8_t> red;   // a row of the colour table
};

// Everything one draw's cells need, shared by the threads that compute them. A chunk is
// whole rows, as many as make about kCellsPerChunk cells; a row longer than that is cut into
// chunks of its own.
class GridJob {
public:
    explicit GridJob(const EggSettingsRecord &settings)
        : n_(settings.resolution),
          kernels_(ActiveKernels()),
          angles_(n_, settings.radius),
          colours_(settings, n_, kernels_),
          shape_(Shape(n_)) {}

    static int64_t Chunks(int32_t n) { return Shape(n).chunks; }

    int64_t chunks() const { return shape_.chunks; }
    const RowKernels &kernels() const { return kernels_; }
    ColourTable &colours() { return colours_; }
    const ColourTable &colours() const { return colours_; }

    // Fills scratch.entries with the cells of one chunk, in grid order, with their colours
    // when painted, and returns how many there are.
    uint32_t ComputeChunk(int64_t chunk, Scratch &scratch, bool painted = true) const {
        return ComputeChunk(chunk, scratch.entries, scratch, painted);
    }
    uint32_t ComputeChunk(int64_t chunk, Entries &out, Scratch &scratch,
                          bool painted = true) const {
        const int32_t firstRow = int32_t(chunk / shape_.pieces * shape_.rows);
        const int32_t lastRow = std::min(n_, firstRow + shape_.rows);
        const int32_t firstColumn = int32_t(chunk % shape_.pieces * shape_.columns);
        const int32_t columns = std::min(shape_.columns, n_ - firstColumn);
        const size_t cells = size_t(lastRow - firstRow) * size_t(columns);
        // Room for one vector past the last cell, which the wide kernels may write.
        out.x.Reserve(cells + kPadding);
        out.y.Reserve(cells + kPadding);
        out.repeat.Reserve(cells + kPadding);
        out.count = 0;
        scratch.row.resize(2 * size_t(columns));
        int32_t *px = scratch.row.data();
        int32_t *py = scratch.row.data() + columns;
        const double *rSin, *rCos;
        angles_.Columns(firstColumn, columns, scratch.terms, rSin, rCos);
        for (int32_t i = firstRow; i < lastRow; ++i) {
            double cosPhi, sinPhi;
            angles_.Row(i, cosPhi, sinPhi);
            if (!kernels_.projectRow(rSin, rCos, columns, cosPhi, sinPhi, px, py))
                kernels_.projectRowAnyValue(rSin, rCos, columns, cosPhi, sinPhi, px, py);
            kernels_.appendCells(px, py, columns, uint32_t(size_t(i - firstRow) * size_t(columns)),
                                 out);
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
    static constexpr int32_t kCellsPerChunk = 1 << 14;  // a chunk stays in the L2 cache
    static constexpr size_t kPadding = 16;

    // Rows a chunk, and columns: all of them, or a piece of a row.
    struct ChunkShape {
        int32_t rows;
        int32_t columns;
        int64_t pieces;  // chunks a row
        int64_t chunks;
    };
    static ChunkShape Shape(int32_t n) {
        if (n <= kCellsPerChunk) {
            const int32_t rows = kCellsPerChunk / n;
            return {rows, n, 1, (n + rows - 1) / rows};
        }
        const int64_t pieces = (n + int64_t(kCellsPerChunk) - 1) / kCellsPerChunk;
        return {1, kCellsPerChunk, pieces, pieces * n};
    }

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
    GridAngles angles_;
    ColourTable colours_;
    ChunkShape shape_;
};

// One thread delivers in order what about eight compute, so more than that would only wait.
constexpr int kMostThreadsInOrder = 8;
// Chunks a thread takes at once, at most; and takes a thread makes at least, so that the
// threads end together.
constexpr int64_t kMostChunksPerTake = 16;
constexpr int kTakesPerThread = 8;
// A thread pays for its start-up from about this many cells on.
constexpr int64_t kCellsPerThread = 1 << 18;

// The threads to compute a grid of n x n cells on, given threads to use: by default (0) the
// CPUs this process may use, but no more than the cells pay for.
int ComputingThreads(int threads, int32_t n, bool inOrder) {
    const int most = inOrder ? kMostThreadsInOrder : 1024;
    int64_t chosen = threads;
    if (threads <= 0) {
        const int64_t paying = std::max<int64_t>(1, int64_t(n) * n / kCellsPerThread);
        chosen = std::min<int64_t>(DefaultRenderThreads(), paying);
    }
    return int(std::min<int64_t>({chosen, most, GridJob::Chunks(n)}));
}

bool Requested(const Cancellation *cancel) {
    return cancel != nullptr && cancel->requested();
}

// Whether the draw is to stop; the pipeline then takes no further chunk.
bool Cancelled(ChunkPipeline<GridChunk> &pipeline, const Cancellation *cancel) {
    if (!Requested(cancel))
        return false;
    pipeline.Stop();
    return true;
}

// Plays every chunk onto the surface in order, from whichever thread computed it.
void PlayInOrder(ChunkPipeline<GridChunk> &pipeline, const GridJob &job,
                 std::vector<Scratch> &scratch, DrawingSurface &surface,
                 const Cancellation *cancel) {
    const int self = pipeline.threads() - 1;
    pipeline.InOrder(
        job.chunks(),
        [&](int64_t index, GridChunk &chunk, int thread) {
            if (Cancelled(pipeline, cancel))
                return;
            Scratch &own = scratch[size_t(thread)];
            if (thread == self) {
                job.ComputeChunk(index, chunk.Unpacked(), own);
                return;
            }
            const uint32_t cells = job.ComputeChunk(index, own);
            chunk.Hold(own.entries, cells, job.kernels());
        },
        [&](int64_t, const GridChunk &chunk) {
            if (Cancelled(pipeline, cancel))
                return;
            const Entries &entries = chunk.Open(scratch[size_t(self)].entries, job.kernels());
            surface.SetPixels(entries.run());
        });
}

// How often, at least, the drawing thread tells the surface of progress once it has no
// more chunks of its own to compute and waits for the others.
constexpr std::chrono::milliseconds kProgressInterval{4};

// Plays each chunk onto the surface from the thread that computes it. A thread takes runs of
// neighbouring chunks: neighbouring rows land on neighbouring pixels, whose cache lines then
// stay with one core. The drawing thread tells the surface of progress after each of its
// takes, a few milliseconds of work at most, and while it waits for the others.
void PlayInAnyOrder(ChunkPipeline<GridChunk> &pipeline, const GridJob &job,
                    std::vector<Scratch> &scratch, DrawingSurface &surface,
                    const Cancellation *cancel) {
    const int64_t chunks = job.chunks();
    const int64_t perTake = std::clamp<int64_t>(
        chunks / (int64_t(kTakesPerThread) * pipeline.threads()), 1, kMostChunksPerTake);
    pipeline.ForEach((chunks + perTake - 1) / perTake,
                     [&](int64_t take, int thread) {
                         Scratch &own = scratch[size_t(thread)];
                         const int64_t end = std::min(chunks, (take + 1) * perTake);
                         for (int64_t index = take * perTake; index < end; ++index) {
                             if (Cancelled(pipeline, cancel))
                                 return;
                             job.ComputeChunk(index, own);
                             surface.SetPixels(own.entries.run());
                         }
                     },
                     [&surface] { surface.GridProgress(); }, kProgressInterval);
}

// The fast draw is tried once the grid has this many cells for each pixel it can reach and for
// each thread the full walk would take; below that the full walk is as quick. The fast draw runs on
// the walk's threads, and its work stops at a share of the full walk's, which then takes over:
// at worst a draw costs a little more than the walk alone.
constexpr uint64_t kFastDrawCellsPerPixel = 64;
constexpr uint64_t kFastDrawBudgetShare = 4;
// Hit pixels played onto the surface at a time.
constexpr size_t kPixelsPerRun = 4096;

// The logical pixels of the client area, with the origin the renderer sets.
LogicalRect ClientPixels(ClientSize client) {
    const int32_t left = -(client.width / 2), top = -(client.height / 2);
    return {left, top, int32_t(int64_t(left) + client.width - 1),
            int32_t(int64_t(top) + client.height - 1)};
}

// How many pixels of the client area the grid's cells can reach.
uint64_t ReachablePixels(double radius, const LogicalRect &client) {
    if (client.empty())
        return 0;
    LogicalRect reach = client;
    if (const std::optional<int32_t> bound = ProjectionBound(radius)) {
        reach.left = std::max(reach.left, -*bound);
        reach.right = std::min(reach.right, *bound);
        reach.top = std::max(reach.top, -*bound);
        reach.bottom = std::min(reach.bottom, *bound);
    } else if (!std::isfinite(radius)) {
        return 1;  // every cell lands on (0, 0)
    }
    if (reach.empty())
        return 0;
    return uint64_t(int64_t(reach.right) - reach.left + 1) *
           uint64_t(int64_t(reach.bottom) - reach.top + 1);
}

// Plays pixels with their colours, as the fast draw proves them hit.
class HitPixelPlayer {
public:
    HitPixelPlayer(DrawingSurface &surface, const EggSettingsRecord &settings)
        // Each hit pixel's colour is worked out once, without a table.
        : surface_(surface), colours_(settings, 1, ActiveKernels()) {}

    void Play(const std::vector<int32_t> &x, const std::vector<int32_t> &y) {
        for (size_t first = 0; first < x.size(); first += kPixelsPerRun) {
            const size_t count = std::min(kPixelsPerRun, x.size() - first);
            colour_.resize(count);
            PixelRun run{x.data() + first, y.data() + first, colour_.data(), count};
            run.bounded = true;
            run.minX = run.maxX = x[first];
            run.minY = run.maxY = y[first];
            for (size_t k = 0; k < count; ++k) {
                colour_[k] = colours_.Compute(run.x[k], run.y[k]);
                run.minX = std::min(run.minX, run.x[k]);
                run.maxX = std::max(run.maxX, run.x[k]);
                run.minY = std::min(run.minY, run.y[k]);
                run.maxY = std::max(run.maxY, run.y[k]);
            }
            surface_.SetPixels(run);
        }
    }

private:
    DrawingSurface &surface_;
    const ColourTable colours_;
    std::vector<COLORREF> colour_;
};

// The fast draw, when the surface and the grid's density allow it and its work stays within
// its budget; false when the full walk is to draw the grid instead.
bool DrawHitPixels(DrawingSurface &surface, const EggSettingsRecord &settings,
                   const DrawOptions &options, ClientSize client) {
    const int32_t n = settings.resolution;
    HitSearchLimits limits;
    // The search runs on as many threads as the full walk would, so its work, summed over them,
    // stops at the same share of the walk's cells.
    limits.threads = ComputingThreads(options.threads, n, false);
    if (options.walk == GridWalk::kCheapest)
        limits.budget = uint64_t(n) * uint64_t(n) / kFastDrawBudgetShare;
    limits.cancel = options.cancel;
    limits.tick = [&surface] { surface.GridProgress(); };
    limits.decided = [&surface](uint64_t cells) { surface.GridCellsDone(cells); };
    // Pixels proven hit are played at once, so that a long search shows the picture growing;
    // should the full walk take over, it only paints them again alike.
    HitPixelPlayer player(surface, settings);
    limits.found = [&player](const std::vector<int32_t> &x, const std::vector<int32_t> &y) {
        player.Play(x, y);
    };
    if (!FindHitPixels(n, settings.radius, ClientPixels(client), limits))
        return Requested(options.cancel);
    return true;
}

// Plays the grid's cells onto the surface one at a time with their colours, as the formulas
// read, then their positions for as many more passes as the surface asks for. A cancel
// requested is seen between rows.
void DrawGridPlain(DrawingSurface &surface, const EggSettingsRecord &settings,
                   const Cancellation *cancel) {
    // Colours from the formulas, for the passes that ask for some.
    class FormulaColours : public PixelColours {
    public:
        explicit FormulaColours(const EggSettingsRecord &settings) : settings_(settings) {}
        COLORREF At(int32_t x, int32_t y) const override { return CellColour(x, y, settings_); }

    private:
        const EggSettingsRecord &settings_;
    } colours(settings);

    const int32_t n = settings.resolution;
    const double dn = static_cast<double>(n);
    PositionPasses *const positions = surface.GetPositionPasses();
    for (int64_t pass = 0, passes = 1; pass < passes; ++pass) {
        for (int32_t i = 0; i < n; ++i) {
            if (Requested(cancel))
                return;
            const double phi = GridCellAngle(i, dn);
            for (int32_t j = 0; j < n; ++j) {
                ProjectGridCell(phi, GridCellAngle(j, dn), settings.radius);
                const IntPoint p = currentPoint;
                if (pass == 0) {
                    surface.SetPixel(p.x, p.y, CellColour(p.x, p.y, settings));
                } else {
                    positions->SetPositions(pass, PixelRun{&p.x, &p.y, nullptr, 1}, colours);
                }
            }
        }
        if (pass == 0 && positions != nullptr)
            passes += std::max<int64_t>(0, positions->MorePositionPasses());
    }
}

}  // namespace

int DefaultRenderThreads() {
    return UsableCpuCount();
}

bool PrefersFastDraw(const DrawingSurface &surface, const EggSettingsRecord &settings,
                     const DrawOptions &options, ClientSize client) {
    const int32_t n = settings.resolution;
    const GridWalk walk = options.walk;
    if (walk == GridWalk::kFull || walk == GridWalk::kPlain || n <= 0 ||
        !surface.KeepsOnlyClientPixels())
        return false;
    if (walk == GridWalk::kFast)
        return true;
    // The full walk's cells are shared by its threads; so is the fast draw's work, but with
    // less gain from each thread on the small grids this decides for.
    const uint64_t reach = ReachablePixels(settings.radius, ClientPixels(client));
    return uint64_t(n) * uint64_t(n) / uint64_t(ComputingThreads(options.threads, n, false)) >=
           kFastDrawCellsPerPixel * std::max<uint64_t>(reach, 1);
}

void DrawGrid(DrawingSurface &surface, const EggSettingsRecord &settings,
              const DrawOptions &options, ClientSize client) {
    const int32_t n = settings.resolution;
    if (n <= 0) {
        return;
    }
    if (options.walk == GridWalk::kPlain) {
        DrawGridPlain(surface, settings, options.cancel);
        return;
    }
    if (PrefersFastDraw(surface, settings, options, client) &&
        DrawHitPixels(surface, settings, options, client))
        return;
    const Cancellation *const cancel = options.cancel;
    const bool anyOrder = surface.TakesPixelsInAnyOrder();
    ChunkPipeline<GridChunk> pipeline(ComputingThreads(options.threads, n, !anyOrder) - 1);
    std::vector<Scratch> scratch(size_t(pipeline.threads()));
    GridJob job(settings);

    pipeline.ForEach(job.colours().rows(), [&](int64_t row, int thread) {
        job.colours().FillRow(int32_t(row), scratch[size_t(thread)].red);
    });
    if (anyOrder)
        PlayInAnyOrder(pipeline, job, scratch, surface, cancel);
    else
        PlayInOrder(pipeline, job, scratch, surface, cancel);
    if (Requested(cancel))
        return;
    PositionPasses *const positions = surface.GetPositionPasses();
    const int64_t passes =
        1 + (positions != nullptr ? std::max<int64_t>(0, positions->MorePositionPasses()) : 0);
    for (int64_t pass = 1; pass < passes; ++pass) {
        pipeline.ForEach(job.chunks(), [&](int64_t index, int thread) {
            if (Cancelled(pipeline, cancel))
                return;
            Scratch &own = scratch[size_t(thread)];
            job.ComputeChunk(index, own, false);
            PixelRun run = own.entries.run();
            run.colour = nullptr;
            positions->SetPositions(pass, run, job.colours());
        });
    }
}
