#include "core/renderer.h"

#include <cmath>

#include "core/grid_engine.h"

thread_local IntPoint currentPoint;

int32_t TruncateToInt(double v) {
    // trunc(v) lies in [-2^63, 2^63 - 1] exactly when -2^63 <= v < 2^63; NaN fails both.
    if (!(v >= -0x1p63 && v < 0x1p63)) {
        return 0;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(v)));
}

void TurnPoint(Point3 &point, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    point.x = (-point.x) * c - point.x * s;
    point.z = point.z * c + (-point.z) * s;
}

void ProjectPoint(const Point3 &point) {
    const double d = point.z - EYE_DISTANCE;
    currentPoint.x = TruncateToInt((point.x / d) * PROJECTION_SCALE);
    currentPoint.y = TruncateToInt((point.y / d) * PROJECTION_SCALE);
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

namespace {

// Keeps the drawing context open for the body of a draw, closing it also on an exception.
class DrawingContextScope {
public:
    explicit DrawingContextScope(DrawingSurface &surface) : surface_(surface) {
        surface_.OpenDrawingContext();
    }
    ~DrawingContextScope() { surface_.CloseDrawingContext(); }
    DrawingContextScope(const DrawingContextScope &) = delete;
    DrawingContextScope &operator=(const DrawingContextScope &) = delete;

private:
    DrawingSurface &surface_;
};

void DrawOutline(DrawingSurface &surface, double radius) {
    Point3 point;
    const double s0 = radius * std::sin(0.0);
    point.y = radius * std::cos(0.0);
    point.x = s0 * std::cos(0.0);
    point.z = s0 * std::sin(0.0);
    TurnPoint(point, 0.0);
    ProjectPoint(point);
    surface.MoveTo(currentPoint.x, currentPoint.y);

    const double cosPhi = std::cos(0.0);
    const double sinPhi = std::sin(0.0);
    for (int32_t i = 1; i <= OUTLINE_STEPS; ++i) {
        const double theta = (static_cast<double>(i) * OUTLINE_STEP_FACTOR) * OUTLINE_TURN;
        const double s = radius * std::sin(theta);
        point.y = radius * std::cos(theta);
        point.x = s * cosPhi;
        point.z = s * sinPhi;
        TurnPoint(point, 0.0);
        ProjectPoint(point);
        surface.LineTo(currentPoint.x, currentPoint.y);
        surface.MoveTo(currentPoint.x, currentPoint.y);
    }
}

void DrawGridPlain(DrawingSurface &surface, const EggSettingsRecord &settings, double radius) {
    const int32_t n = settings.resolution;
    const double dn = static_cast<double>(n);
    Point3 point;
    for (int32_t i = 0; i < n; ++i) {
        const double phi = (static_cast<double>(i) / dn) * GRID_HALF_TURN;
        for (int32_t j = 0; j < n; ++j) {
            const double theta = (static_cast<double>(j) / dn) * GRID_HALF_TURN;
            const double s = radius * std::sin(theta);
            point.y = radius * std::cos(theta);
            point.x = s * std::cos(phi);
            point.z = s * std::sin(phi);
            TurnPoint(point, 0.0);
            ProjectPoint(point);
            const IntPoint p = currentPoint;
            surface.SetPixel(p.x, p.y, CellColour(p.x, p.y, settings));
        }
    }
}

// The steps of a draw around its grid, which the given function plays.
template <typename Grid>
void DrawEggWith(DrawingSurface &surface, const EggSettingsRecord &settings, Grid &&grid) {
    surface.SetCaption(BUSY_CAPTION);
    DrawingContextScope context(surface);
    const ClientSize size = surface.GetClientSize();
    surface.EraseClientArea();
    surface.SetWindowOrigin(-(size.width / 2), -(size.height / 2));
    surface.SelectWhitePen();
    const double radius = settings.radius;
    DrawOutline(surface, radius);
    grid(surface, settings, radius);
    surface.SetCaption(FINISHED_CAPTION);
}

}  // namespace

void DrawEgg(DrawingSurface &surface, const EggSettingsRecord &settings) {
    DrawEgg(surface, settings, DefaultRenderThreads());
}

void DrawEgg(DrawingSurface &surface, const EggSettingsRecord &settings, int threads) {
    DrawEggWith(surface, settings,
                [threads](DrawingSurface &s, const EggSettingsRecord &e, double radius) {
                    DrawGrid(s, e, radius, threads);
                });
}

void DrawEggPlain(DrawingSurface &surface, const EggSettingsRecord &settings) {
    DrawEggWith(surface, settings, DrawGridPlain);
}
