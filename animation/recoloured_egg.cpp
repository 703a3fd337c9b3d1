/*
 * The constructor draws the egg once through a tee, into an indexed image and into a surface that
 * records which pixels the grid sets. For each recorded pixel it stores the index and the
 * equation's value in two parallel arrays. Colour starts from the stored picture and rewrites just
 * those pixels. It changes no member, so the sweep's workers can call it at the same time, each
 * with its own buffer.
 */
#include "animation/recoloured_egg.h"

#include "core/cell_formulas.h"
#include "core/egg_palette.h"
#include "core/indexed_image_surface.h"
#include "core/logical_pen.h"
#include "core/multiple_of.h"
#include "core/renderer.h"
#include "core/tee_surface.h"

namespace {

// Above this many pixels the reached pixels would take more memory than drawing saves.
constexpr uint64_t kMostPixels = uint64_t(4) << 20;

// Marks the client pixels the grid sets.
class ReachSurface : public DrawingSurface {
public:
    explicit ReachSurface(ClientSize size)
        : size_(size), reached_(size_t(size.width) * size_t(size.height), false) {}

    void SetCaption(const char *) override {}
    ClientSize GetClientSize() override { return size_; }
    bool KeepsOnlyClientPixels() const override { return true; }
    void EraseClientArea() override {}
    void SetWindowOrigin(int32_t x, int32_t y) override { pen_.SetWindowOrigin(x, y); }
    void SelectWhitePen() override {}
    // Lines leave no mark, so outline pixels the grid does not set keep their drawn colour.
    void MoveTo(int32_t, int32_t) override {}
    void LineTo(int32_t, int32_t) override {}
    void SetPixel(int32_t x, int32_t y, COLORREF) override {
        int32_t dx = 0, dy = 0;
        if (pen_.ToDevice(x, y, size_.width, size_.height, dx, dy))
            reached_[size_t(dy) * size_t(size_.width) + size_t(dx)] = true;
    }
    void SetPixels(const PixelRun &run) override {
        pen_.ForEachInside(run, size_.width, size_.height,
                           [this](int32_t dx, int32_t dy, COLORREF) {
                               reached_[size_t(dy) * size_t(size_.width) + size_t(dx)] = true;
                           });
    }

    bool reached(size_t at) const { return reached_[at]; }
    // The logical position of a client pixel.
    IntPoint Logical(size_t at) const {
        // Undoes the row-by-row index: at width 400, index 805 is column 5 of row 2, then the
        // origin is added.
        return {int32_t(int64_t(at % size_t(size_.width)) + pen_.originX()),
                int32_t(int64_t(at / size_t(size_.width)) + pen_.originY())};
    }

private:
    ClientSize size_;
    LogicalPen pen_;
    std::vector<bool> reached_;
};

}  // namespace

bool RecolouredEgg::Fits(const SettingsSweep &sweep, ClientSize size) {
    // Widening before the multiplication keeps a large size from wrapping. A 2048 by 2048 picture
    // is exactly at the limit.
    return !sweep.resolution && !sweep.radius &&
           uint64_t(size.width) * uint64_t(size.height) <= kMostPixels;
}

RecolouredEgg::RecolouredEgg(const EggSettingsRecord &settings, ClientSize size, int threads) {
    IndexedImageSurface image(size.width, size.height);
    ReachSurface reach(size);
    TeeSurface tee;
    tee.Add(&image);
    tee.Add(&reach);
    DrawEgg(tee, settings, {.threads = threads});
    // This copy also holds the grid's colours for the first settings, which Colour overwrites at
    // every reached pixel.
    outline_ = IndicesOf(image.image());
    for (size_t at = 0; at < outline_.size(); ++at) {
        if (!reach.reached(at))
            continue;
        const IntPoint p = reach.Logical(at);
        // The limit in Fits keeps each index well within 32 bits.
        reached_.push_back(uint32_t(at));
        values_.push_back(EquationValue(p.x, p.y, settings.equation));
    }
}

void RecolouredEgg::Colour(const EggSettingsRecord &settings, std::vector<uint8_t> &indices) const {
    // A cell's colour, as CellColour works it out, from the equation's value at its pixel.
    indices = outline_;
    const MultipleOf red(settings.modulus);
    for (size_t i = 0; i < reached_.size(); ++i) {
        // Alpha is applied before truncation: 2.5 with alpha 3 is tested as 7, not 6.
        indices[reached_[i]] = red(TruncateToInt(values_[i] * settings.alpha))
                                   ? IndexedImage::kRed
                                   : IndexedImage::kWhite;
    }
}
