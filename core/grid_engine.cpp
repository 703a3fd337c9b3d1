#include "core/grid_engine.h"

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

    // Fills out with the cells of one chunk of rows, in grid order, and returns how many there
    // are.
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

// One thread delivers what about eight compute, so more than that would only wait.
constexpr int kMostComputingThreads = 8;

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
    // This thread computes too, and delivers every chunk in order.
    const int computing = std::min(
        {std::clamp(threads, 1, kMostComputingThreads), int(GridJob::Chunks(settings.resolution))});
    ChunkPipeline<GridChunk> pipeline(computing - 1);
    std::vector<Scratch> scratch(size_t(pipeline.threads()));
    GridJob job(settings, radius);

    pipeline.ForEach(job.colours().rows(), [&](int64_t row, int thread) {
        job.colours().FillRow(int32_t(row), scratch[size_t(thread)].red);
    });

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
    currentPoint = last;
}
