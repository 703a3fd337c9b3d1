// A drawing surface that counts what the grid paints: cells, red cells, and the distinct
// logical positions set with their final colours, of one draw. It takes runs from any
// thread, and its memory is bounded by the positions that occur, in at most about 700 MB.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "core/drawing_surface.h"

struct GridStats {
    uint64_t cells = 0;
    uint64_t redCells = 0;
    uint64_t gridPixels = 0;
    uint64_t redGridPixels = 0;
};

class StatsSurface : public DrawingSurface, private PositionPasses {
public:
    // A pass counts at most keysPerPass far positions, in a table of twice as many slots.
    static constexpr uint64_t kKeysPerPass = uint64_t(1) << 25;
    explicit StatsSurface(uint64_t keysPerPass = kKeysPerPass);
    ~StatsSurface() override;

    void SetCaption(const char *) override {}
    ClientSize GetClientSize() override { return {}; }
    void EraseClientArea() override {}
    void SetWindowOrigin(int32_t, int32_t) override {}
    void SelectWhitePen() override {}
    void MoveTo(int32_t, int32_t) override {}
    void LineTo(int32_t, int32_t) override {}
    void SetPixel(int32_t x, int32_t y, COLORREF colour) override;
    // Repeated calls on one position count as cells but mark it once.
    void SetPixels(const PixelRun &run) override;
    bool TakesPixelsInAnyOrder() const override { return true; }

    // Positions far from the centre are counted a slice at a time when there can be more of
    // them than one table holds: one slice as the pixels come, the rest in passes of their
    // own.
    void BeginGrid(uint64_t cells) override;
    PositionPasses *GetPositionPasses() override { return this; }
    int64_t MorePositionPasses() override;
    void SetPositions(int64_t pass, const PixelRun &run, const PixelColours &colours) override;

    GridStats Totals() const;

private:
    class DensePlane;
    class SparseTable;

    // Which pass counts the far position with this hash.
    int64_t PassOf(uint64_t hash) const;
    void MarkFar(int32_t x, int32_t y, int64_t pass, const COLORREF *colour,
                 const PixelColours *colours, uint64_t &farEntries);
    // Adds the far positions of the pass that has ended to the totals.
    void EndPass();

    uint64_t keysPerPass_;
    std::unique_ptr<DensePlane> dense_;
    std::unique_ptr<SparseTable> sparse_;  // made at the first far position
    std::once_flag sparseOnce_;
    uint64_t tableKeys_;  // the positions it is to hold
    std::atomic<uint64_t> cells_{0};
    std::atomic<uint64_t> redCells_{0};
    std::atomic<uint64_t> farEntries_{0};  // entries of the first pass outside the plane

    uint64_t firstSlices_ = 1;      // the first pass counts the hashes that are 0 modulo this
    uint64_t moreSlices_ = 0;       // and pass p >= 1 those of slice p - 1 of the rest
    std::atomic<int64_t> pass_{0};  // the pass the table holds
    std::mutex passMutex_;
    uint64_t farPixels_ = 0, redFarPixels_ = 0;  // of the passes that have ended
};
