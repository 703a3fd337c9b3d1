// The arithmetic of one point of the egg: projection, truncation, the equations and the
// colour test, exactly as a cell-by-cell draw performs them. Every faster path is checked
// against these.
#pragma once

#include <cstdint>

#include "core/colour.h"
#include "core/settings.h"

inline constexpr double EYE_DISTANCE = 150.0;
inline constexpr double PROJECTION_SCALE = 1200.0;
inline constexpr int32_t OUTLINE_STEPS = 360;
inline constexpr double OUTLINE_STEP_FACTOR = 1.0 / 360.0;
inline constexpr double OUTLINE_TURN = 6.28318;    // deliberately short of a full turn
inline constexpr double GRID_HALF_TURN = 3.14159;  // deliberately short of pi

struct Point3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

struct IntPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// The most recent projection on this thread; every ProjectPoint writes it. Each thread has
// its own, so that eggs can be drawn on several threads at once.
extern thread_local IntPoint currentPoint;

// Truncates toward zero to 64 bits and keeps the low 32; NaN, infinities and values whose
// truncation leaves the 64-bit range give 0.
int32_t TruncateToInt(double v);

// x becomes (-x)cos(a) - x sin(a) and z becomes z cos(a) + (-z)sin(a), exactly as written:
// with an infinite coordinate, infinity times sin(0) is NaN, not zero.
void TurnPoint(Point3 &point, double angle);

// Perspective projection onto currentPoint: the quotient is rounded before it is scaled.
void ProjectPoint(const Point3 &point);

// The angle (k / n) * GRID_HALF_TURN of grid row or column k, and the cell of angles phi and
// theta projected onto currentPoint, one sine and cosine after another as the formulas read.
double GridCellAngle(int64_t k, double n);
void ProjectGridCell(double phi, double theta, double radius);

// The equation's value v at pixel (px, py), before alpha.
double EquationValue(int32_t px, int32_t py, int32_t equation);

// The integer value k = TruncateToInt(v * alpha) of a cell at pixel (px, py).
int32_t CellValue(int32_t px, int32_t py, double alpha, int32_t equation);

// Whether k is a multiple of modulus, in the mathematical sense: modulus 0 takes only k = 0.
bool IsMultiple(int32_t k, int32_t modulus);

// The colour a cell at pixel (px, py) paints.
COLORREF CellColour(int32_t px, int32_t py, const EggSettingsRecord &settings);
