// Colours by pixel for one draw. A cell's colour depends only on its pixel and the settings,
// so where the pixels the grid can reach are fewer than its cells, every one of them is
// worked out once, up front, into a square table of one bit a pixel; otherwise each cell is
// worked out as it comes. Sines of the integer coordinates that occur come from a table
// either way.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/colour.h"
#include "core/drawing_surface.h"
#include "core/grid_kernels.h"
#include "core/multiple_of.h"
#include "core/settings.h"

// How far from the centre, in pixels each way, a projected cell of a sphere of this radius
// can land; nothing when that is not bounded (the eye inside or on the sphere, or NaN).
std::optional<int32_t> ProjectionBound(double radius);

class ColourTable : public PixelColours {
public:
    // Sizes the table for a grid of n x n cells of the settings' sphere (n 1: no table); its
    // rows are then filled by FillRow.
    ColourTable(const EggSettingsRecord &settings, int32_t n, const grid::RowKernels &kernels);

    // The table, whose square is [-half, half] in both directions; side 0 when there is none.
    const grid::RedBits &table() const { return red_; }

    // The rows still to fill: each is filled once, on any thread, before the table is read.
    int32_t rows() const { return red_.side; }
    // red is scratch room for the row, which the caller keeps between calls.
    void FillRow(int32_t row, std::vector<uint8_t> &red);

    bool IsRed(int32_t px, int32_t py) const;
    COLORREF Compute(int32_t px, int32_t py) const {
        return IsRed(px, py) ? COLOUR_RED : COLOUR_WHITE;
    }
    COLORREF At(int32_t x, int32_t y) const override { return Compute(x, y); }

private:
    double Sine(int32_t k) const;

    const grid::RowKernels &kernels_;
    double alpha_;
    MultipleOf multiple_;
    bool sine_;
    int32_t sineHalf_ = -1;
    std::vector<double> sines_;
    grid::RedBits red_;
    std::vector<uint32_t> words_;
};
