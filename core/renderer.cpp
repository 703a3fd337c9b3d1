#include "core/renderer.h"

#include <algorithm>
#include <cmath>

#include "core/grid_engine.h"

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

// Plays the grid's cells onto the surface with their colours, then their positions for as
// many more passes as the surface asks for.
void DrawGridPlain(DrawingSurface &surface, const EggSettingsRecord &settings, double radius) {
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
            const double phi = GridCellAngle(i, dn);
            for (int32_t j = 0; j < n; ++j) {
                ProjectGridCell(phi, GridCellAngle(j, dn), radius);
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

// The steps of a draw around its grid, which the given function plays.
template <typename Grid>
void DrawEggWith(DrawingSurface &surface, const EggSettingsRecord &settings, Grid &&grid,
                 const Cancellation *cancel = nullptr) {
    surface.SetCaption(BUSY_CAPTION);
    DrawingContextScope context(surface);
    const ClientSize size = surface.GetClientSize();
    surface.EraseClientArea();
    surface.SetWindowOrigin(-(size.width / 2), -(size.height / 2));
    surface.SelectWhitePen();
    const double radius = settings.radius;
    DrawOutline(surface, radius);
    const int32_t n = settings.resolution;
    if (n > 0) {
        surface.BeginGrid(uint64_t(n) * uint64_t(n));
        grid(surface, settings, radius, size);
        surface.EndGrid();
    }
    if (cancel == nullptr || !cancel->requested())
        surface.SetCaption(FINISHED_CAPTION);
}

}  // namespace

void DrawEgg(DrawingSurface &surface, const EggSettingsRecord &settings) {
    DrawEgg(surface, settings, 0);
}

void DrawEgg(DrawingSurface &surface, const EggSettingsRecord &settings, int threads) {
    DrawEgg(surface, settings, threads, GridWalk::kCheapest);
}

void DrawEgg(DrawingSurface &surface, const EggSettingsRecord &settings, int threads,
             GridWalk walk) {
    DrawEggWith(
        surface, settings,
        [threads, walk](DrawingSurface &s, const EggSettingsRecord &e, double radius,
                        ClientSize size) { DrawGrid(s, e, radius, threads, nullptr, walk, size); });
}

void DrawEgg(DrawingSurface &surface, const EggSettingsRecord &settings, int threads,
             const Cancellation &cancel) {
    DrawEggWith(
        surface, settings,
        [threads, &cancel](DrawingSurface &s, const EggSettingsRecord &e, double radius,
                           ClientSize size) {
            DrawGrid(s, e, radius, threads, &cancel, GridWalk::kCheapest, size);
        },
        &cancel);
}

void DrawEggPlain(DrawingSurface &surface, const EggSettingsRecord &settings) {
    DrawEggWith(surface, settings,
                [](DrawingSurface &s, const EggSettingsRecord &e, double radius, ClientSize) {
                    DrawGridPlain(s, e, radius);
                });
}
