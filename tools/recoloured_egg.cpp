/*
 * Draws the egg once and then recolours it cheaply for other values of alpha and modulus. The
 * constructor sends one drawing through a tee to an image and to a ReachSurface, then keeps the
 * indexed picture and the equation's value for each reached pixel. Colour copies that picture and
 * rewrites just those pixels. Size, resolution, radius and equation must stay as they were at
 * construction, since the stored data depends on them.
 */
#include "tools/recoloured_egg.h"

#include "core/cell_formulas.h"
#include "core/image_surface.h"
#include "core/multiple_of.h"
#include "core/renderer.h"
#include "tools/egg_palette.h"
#include "tools/tee_surface.h"

namespace {

// Above this many pixels the reached pixels would take more memory than drawing saves.
constexpr uint64_t kMostPixels = uint64_t(4) << 20;

// Marks the client pixels the grid sets, and keeps the logical position of each.
class ReachSurface : public DrawingSurface {
public:
    explicit ReachSurface(ClientSize size)
        : size_(size),
          reached_(size_t(size.width) * size_t(size.height), false),
          logical_(reached_.size()) {}

    void SetCaption(const char *) override {}
    ClientSize GetClientSize() override { return size_; }
    void EraseClientArea() override {}
    void SetWindowOrigin(int32_t x, int32_t y) override {
        originX_ = x;
        originY_ = y;
    }
    void SelectWhitePen() override {}
    void MoveTo(int32_t, int32_t) override {}
    void LineTo(int32_t, int32_t) override {}
    void SetPixel(int32_t x, int32_t y, COLORREF) override {
        // Widened before subtracting, so distant coordinates cannot overflow. With origin -200, x
        // = -200 falls in column 0.
        const int64_t dx = int64_t(x) - originX_;
        const int64_t dy = int64_t(y) - originY_;
        if (dx < 0 || dy < 0 || dx >= size_.width || dy >= size_.height)
            return;
        const size_t at = size_t(dy) * size_t(size_.width) + size_t(dx);
        reached_[at] = true;
        // If several cells land on one pixel, the last one set supplies its position.
        logical_[at] = {x, y};
    }
    void SetPixels(const PixelRun &run) override {
        for (size_t i = 0; i < run.count; ++i)
            SetPixel(run.x[i], run.y[i], run.colour[i]);
    }

    bool reached(size_t at) const { return reached_[at]; }
    IntPoint logical(size_t at) const { return logical_[at]; }

private:
    ClientSize size_;
    int32_t originX_ = 0;
    int32_t originY_ = 0;
    std::vector<bool> reached_;
    // Must stay declared after reached_, whose size its initializer reads.
    std::vector<IntPoint> logical_;
};

}  // namespace

// Sweeping resolution or radius would change which cells are drawn where. The limit is 4,194,304
// pixels, so 2048x2048 just fits.
bool RecolouredEgg::Fits(const SettingsSweep &sweep, ClientSize size) {
    return !sweep.resolution && !sweep.radius &&
           uint64_t(size.width) * uint64_t(size.height) <= kMostPixels;
}

RecolouredEgg::RecolouredEgg(const EggSettingsRecord &settings, ClientSize size, int threads) {
    ImageSurface image(size.width, size.height);
    ReachSurface reach(size);
    TeeSurface tee;
    // Added first because the tee reports its first surface's client size.
    tee.Add(&image);
    tee.Add(&reach);
    DrawEgg(tee, settings, threads);
    IndexEggColours(image.image(), outline_);
    for (size_t at = 0; at < outline_.size(); ++at) {
        if (!reach.reached(at))
            continue;
        const IntPoint p = reach.logical(at);
        reached_.push_back(uint32_t(at));
        // Stored without alpha, which Colour multiplies in for each set of settings.
        values_.push_back(EquationValue(p.x, p.y, settings.equation));
    }
}

void RecolouredEgg::Colour(const EggSettingsRecord &settings, std::vector<uint8_t> &indices) const {
    // A cell's colour, as CellColour works it out, from the equation's value at its pixel.
    indices = outline_;
    const MultipleOf red(settings.modulus);
    for (size_t i = 0; i < reached_.size(); ++i)
        indices[reached_[i]] =
            red(TruncateToInt(values_[i] * settings.alpha)) ? kRedIndex : kWhiteIndex;
}
