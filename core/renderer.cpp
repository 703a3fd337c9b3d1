/*
 * Draws one picture in a fixed order: busy caption, open context, erase, centred origin, white
 * outline, then the grid and the closing caption. The outline goes point by point through
 * TurnPoint and ProjectPoint, and reads each result from the shared currentPoint, so those calls
 * must stay in sequence. The grid itself is left to DrawGrid.
 */
#include "core/renderer.h"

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
        // Computed afresh from i, so rounding errors do not add up along the outline.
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

}  // namespace

void DrawEgg(DrawingSurface &surface, const EggSettingsRecord &settings,
             const DrawOptions &options) {
    surface.SetCaption(BUSY_CAPTION);
    DrawingContextScope context(surface);
    const ClientSize size = surface.GetClientSize();
    surface.EraseClientArea();
    // Puts logical (0, 0) mid-window: a width of 800 gives origin -400, and 0 - (-400) is device
    // column 400.
    surface.SetWindowOrigin(-(size.width / 2), -(size.height / 2));
    surface.SelectWhitePen();
    // The rest of the draw works from its own copy, so that the radius, and everything else, is
    // read once.
    const EggSettingsRecord drawn = settings;
    DrawOutline(surface, drawn.radius);
    const int32_t n = drawn.resolution;
    if (n > 0) {
        // Widened before multiplying, since n * n overflows 32 signed bits from n = 46341.
        surface.BeginGrid(uint64_t(n) * uint64_t(n));
        DrawGrid(surface, drawn, options, size);
        surface.EndGrid();
    }
    // A null cancel counts as not cancelled; the context is still open here and closes on return.
    if (options.cancel == nullptr || !options.cancel->requested())
        surface.SetCaption(FINISHED_CAPTION);
}
