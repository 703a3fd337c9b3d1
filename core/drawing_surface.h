// What the renderer plays an egg onto (a window, a recording, an image, statistics): the eight
// drawing operations, the grid's pixels a run at a time, and the grid's beginning and end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/colour.h"

// A run of SetPixel operations as parallel arrays, in order. Entry i stands for repeat[i]
// identical calls in a row (one when repeat is null): grid cells land on one pixel many
// times over, and a surface that keeps pixels needs to set it only once. The bounds of the
// points come along when the producer knows them, so that a surface need not find them again.
struct PixelRun {
    const int32_t *x = nullptr;
    const int32_t *y = nullptr;
    const COLORREF *colour = nullptr;
    size_t count = 0;  // entries
    const uint32_t *repeat = nullptr;
    bool bounded = false;  // whether the four bounds below hold for every point
    int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;

    uint32_t Repeat(size_t i) const { return repeat != nullptr ? repeat[i] : 1; }
    // The number of SetPixel calls the run stands for.
    uint64_t Calls() const {
        uint64_t calls = 0;
        for (size_t i = 0; i < count; ++i)
            calls += Repeat(i);
        return calls;
    }
};

// The colour the grid paints at any pixel, for a surface that needs one only now and then.
class PixelColours {
public:
    virtual COLORREF At(int32_t x, int32_t y) const = 0;

protected:
    ~PixelColours() = default;
};

struct ClientSize {
    int32_t width = 0;
    int32_t height = 0;
};

// A surface that counts the grid's positions in bounded memory, a slice at a time: once every
// grid pixel has come through SetPixels, the grid's positions are played again for each
// further slice.
class PositionPasses {
public:
    // Asked once every grid pixel has come through SetPixels: how many more passes over the
    // grid's positions are needed.
    virtual int64_t MorePositionPasses() = 0;
    // Pass 1 and up: every grid pixel again, with no colours in the run (null) and from any
    // thread at once; colours gives the colour of any pixel asked for. Each pass ends before
    // the next begins.
    virtual void SetPositions(int64_t pass, const PixelRun &run, const PixelColours &colours) = 0;

protected:
    ~PositionPasses() = default;
};

// Coordinates are logical 32-bit values; whatever falls outside the surface is clipped
// without error. The renderer tests no result of any operation.
class DrawingSurface {
public:
    virtual ~DrawingSurface() = default;

    virtual void SetCaption(const char *text) = 0;
    virtual ClientSize GetClientSize() = 0;
    // On return the whole client area is black and nothing is pending.
    virtual void EraseClientArea() = 0;
    // Logical (lx, ly) lands on client pixel (lx - x, ly - y).
    virtual void SetWindowOrigin(int32_t x, int32_t y) = 0;
    virtual void SelectWhitePen() = 0;
    virtual void MoveTo(int32_t x, int32_t y) = 0;
    // Draws from the current position up to, but not including, (x, y), which becomes current.
    virtual void LineTo(int32_t x, int32_t y) = 0;
    virtual void SetPixel(int32_t x, int32_t y, COLORREF colour) = 0;
    // The same as SetPixel for each in order; surfaces that can take a run at a time override it.
    virtual void SetPixels(const PixelRun &run) {
        for (size_t i = 0; i < run.count; ++i) {
            for (uint32_t r = run.Repeat(i); r > 0; --r)
                SetPixel(run.x[i], run.y[i], run.colour[i]);
        }
    }

    // Whether SetPixels may be called from several threads at once, with the grid's runs in
    // any order, between BeginGrid and EndGrid: a surface that keeps only the final pixels
    // can say yes. Every other call comes from the drawing thread, in order, and the grid
    // comes after the outline.
    virtual bool TakesPixelsInAnyOrder() const { return false; }

    // Whether the surface keeps no more of the grid than the last colour of each pixel of its
    // client area (of the size GetClientSize gives), clipping the rest: the grid may then play
    // each pixel some cell lands on once, in any order and from the drawing thread, rather than
    // every cell (the fast draw). Its pixels then come as they are proven, a run every few
    // milliseconds, each with the colour it has in the finished picture and each once; a pixel
    // that never comes is missed by every cell, or, in a draw cancelled part way, not yet
    // decided. What has come stays right: should the full walk take over, it only plays the
    // same pixels again with the same colours.
    virtual bool KeepsOnlyClientPixels() const { return false; }

    // Told before a grid of the given number of cells is played.
    virtual void BeginGrid(uint64_t /*cells*/) {}
    // Called on the drawing thread at least every few milliseconds while other threads play
    // the grid's pixels in any order, so that a surface can show the picture as it grows.
    virtual void GridProgress() {}
    // Told from the drawing thread, with GridProgress, how many of the grid's cells are
    // accounted for when the grid is found without playing every cell (the fast draw): a
    // surface that shows progress by the cells that came can go on doing so. The count never
    // falls and is all the grid's cells once the fast draw has found the whole picture; it
    // counts the cells whose pixels are decided, held back to the share of its work the search
    // has done, since the last cells to decide are the dearest.
    virtual void GridCellsDone(uint64_t /*cells*/) {}
    // Told once the grid and its passes have ended: no other thread calls any more.
    virtual void EndGrid() {}
    // The surface's passes over the grid's positions, if it counts them a slice at a time;
    // null for every surface that takes each pixel once.
    virtual PositionPasses *GetPositionPasses() { return nullptr; }

    // The drawing context of a window lives from just after the first caption to just after
    // the last one; surfaces without a window have nothing to open.
    virtual void OpenDrawingContext() {}
    virtual void CloseDrawingContext() {}
};
