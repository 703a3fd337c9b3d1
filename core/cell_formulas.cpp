/*
 * Turns a grid cell into a pixel and the pixel into a colour. ProjectGridCell places the cell on a
 * sphere, turns it and leaves its pixel in currentPoint, where the caller must read it before the
 * next projection on that thread. CellColour needs only the pixel: it evaluates the equation,
 * scales by alpha, truncates and tests for a multiple.
 */
#include "core/cell_formulas.h"

#include <cmath>

thread_local IntPoint currentPoint;

int32_t TruncateToInt(double v) {
    // trunc(v) lies in [-2^63, 2^63 - 1] exactly when -2^63 <= v < 2^63; NaN fails both.
    if (!(v >= -0x1p63 && v < 0x1p63)) {
        return 0;
    }
    // Going through uint32_t keeps the low 32 bits: 4294967301.0, which is 2^32 + 5, gives 5.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(v)));
}

void TurnPoint(Point3 &point, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    point.x = (-point.x) * c - point.x * s;
    point.z = point.z * c + (-point.z) * s;
}

void ProjectPoint(const Point3 &point) {
    // In front of the eye d is negative, so signs flip: x = 75 at z = 0 gives -600. At z = 150 the
    // division by zero ends as pixel 0.
    const double d = point.z - EYE_DISTANCE;
    currentPoint.x = TruncateToInt((point.x / d) * PROJECTION_SCALE);
    currentPoint.y = TruncateToInt((point.y / d) * PROJECTION_SCALE);
}

double GridCellAngle(int64_t k, double n) {
    return (static_cast<double>(k) / n) * GRID_HALF_TURN;
}

void ProjectGridCell(double phi, double theta, double radius) {
    Point3 point;
    const double s = radius * std::sin(theta);
    point.y = radius * std::cos(theta);
    point.x = s * std::cos(phi);
    point.z = s * std::sin(phi);
    // Not a no-op: even at angle 0 TurnPoint negates x, so dropping it would mirror the picture.
    TurnPoint(point, 0.0);
    ProjectPoint(point);
}

double EquationValue(int32_t px, int32_t py, int32_t equation) {
    if (equation == EQUATION_SINE) {
        return std::sin(static_cast<double>(py)) + std::sin(static_cast<double>(px));
    }
    // Each square and the sum wrap modulo 2^32, then read back as signed.
    const uint32_t ux = static_cast<uint32_t>(px);
    const uint32_t uy = static_cast<uint32_t>(py);
    return static_cast<double>(static_cast<int32_t>(uy * uy + ux * ux));
}

int32_t CellValue(int32_t px, int32_t py, double alpha, int32_t equation) {
    return TruncateToInt(EquationValue(px, py, equation) * alpha);
}

bool IsMultiple(int32_t k, int32_t modulus) {
    if (modulus == 0) {
        return k == 0;
    }
    // 64 bits keep INT32_MIN % -1 defined.
    return static_cast<int64_t>(k) % static_cast<int64_t>(modulus) == 0;
}

COLORREF CellColour(int32_t px, int32_t py, const EggSettingsRecord &settings) {
    const int32_t k = CellValue(px, py, settings.alpha, settings.equation);
    return IsMultiple(k, settings.modulus) ? COLOUR_RED : COLOUR_WHITE;
}
