#include "formats/png_raster_rows.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "formats/png_row_slices.h"
#include "formats/png_used_colours.h"

namespace {

constexpr size_t kMostPaletteColours = 256;

// Up to four colours, matched without branches so that the loops vectorise: a picture of
// the egg has three.
class FewColours {
public:
    static constexpr size_t kMost = 4;

    explicit FewColours(const std::vector<Pixel> &colours) {
        colours_.fill(colours.front());
        for (size_t i = 0; i < colours.size(); ++i) {
            colours_[i] = colours[i];
            weights_[i] = uint8_t(i);
        }
    }

    bool HoldsAll(const Pixel *pixels, size_t count) const {
        unsigned other = 0;
        for (size_t x = 0; x < count; ++x) {
            const Pixel p = pixels[x];
            other |= unsigned(p != colours_[0]) & unsigned(p != colours_[1]) &
                     unsigned(p != colours_[2]) & unsigned(p != colours_[3]);
        }
        return other == 0;
    }

    // Slots past the colours given repeat the first colour with weight 0, adding nothing.
    void Index(const Pixel *pixels, size_t count, uint8_t *out) const {
        for (size_t x = 0; x < count; ++x) {
            const Pixel p = pixels[x];
            out[x] = uint8_t((p == colours_[1]) * weights_[1] + (p == colours_[2]) * weights_[2] +
                             (p == colours_[3]) * weights_[3]);
        }
    }

private:
    std::array<Pixel, kMost> colours_{};
    std::array<uint8_t, kMost> weights_{};
};

// The distinct colours of some pixels in the order they first appear, stopping past what a
// palette holds.
class ColourList {
public:
    const std::vector<Pixel> &colours() const { return inOrder_; }
    bool overflowed() const { return inOrder_.size() > kMostPaletteColours; }

    void Add(Pixel colour) {
        const auto at = std::lower_bound(sorted_.begin(), sorted_.end(), colour);
        if (at == sorted_.end() || *at != colour) {
            sorted_.insert(at, colour);
            inOrder_.push_back(colour);
        }
    }

    void AddAll(const Pixel *pixels, size_t count) {
        // Most rows hold only colours already seen, which the fast check shows.
        if (!inOrder_.empty() && inOrder_.size() <= FewColours::kMost &&
            FewColours(inOrder_).HoldsAll(pixels, count)) {
            return;
        }
        for (size_t x = 0; x < count && !overflowed(); ++x) {
            if (x == 0 || pixels[x] != pixels[x - 1]) {
                Add(pixels[x]);
            }
        }
    }

private:
    std::vector<Pixel> sorted_;
    std::vector<Pixel> inOrder_;
};

// The image's colours in the order they first appear, or none when a palette cannot hold
// them. Large images are scanned in slices on several threads.
std::vector<Pixel> ColoursPresent(const RasterImage &image) {
    const size_t width = size_t(image.width());
    const size_t slices = RowSlices(width, size_t(image.height()));
    std::vector<ColourList> lists(slices);
    ScanRowSlices(size_t(image.height()), slices, [&](size_t slice, int32_t y) {
        lists[slice].AddAll(image.pixels().data() + size_t(y) * width, width);
        return !lists[slice].overflowed();
    });
    ColourList all;
    for (const ColourList &list : lists) {
        for (Pixel colour : list.colours()) {
            all.Add(colour);
        }
        if (all.overflowed()) {
            return {};
        }
    }
    return all.colours();
}

void FillRgb(const Pixel *row, size_t width, uint8_t *out) {
    for (size_t x = 0; x < width; ++x, out += 3) {
        out[0] = uint8_t(row[x] >> 16);
        out[1] = uint8_t(row[x] >> 8);
        out[2] = uint8_t(row[x]);
    }
}

// Any palette: pixels come in runs of one colour, so a colour is looked up when it changes.
class ColourIndex {
public:
    explicit ColourIndex(const std::vector<Pixel> &palette) {
        for (size_t i = 0; i < palette.size(); ++i) {
            sorted_.emplace_back(palette[i], uint8_t(i));
        }
        std::sort(sorted_.begin(), sorted_.end());
    }

    void Index(const Pixel *pixels, size_t count, uint8_t *out) const {
        std::pair<Pixel, uint8_t> last = sorted_.front();
        for (size_t x = 0; x < count; ++x) {
            if (pixels[x] != last.first) {
                last = *std::lower_bound(sorted_.begin(), sorted_.end(),
                                         std::pair<Pixel, uint8_t>(pixels[x], 0));
            }
            out[x] = last.second;
        }
    }

private:
    std::vector<std::pair<Pixel, uint8_t>> sorted_;
};

}  // namespace

PngRows RowsOf(const RasterImage &image, PngColours colours) {
    PngRows rows{image.width(), image.height(), {}, {}};
    const Pixel *pixels = image.pixels().data();
    const size_t width = size_t(image.width());
    if (colours == PngColours::kFewest && width > 0 && image.height() > 0) {
        rows.palette = ColoursPresent(image);
    }
    if (rows.palette.empty()) {
        rows.fill = [pixels, width](int32_t y, uint8_t *out) {
            FillRgb(pixels + size_t(y) * width, width, out);
        };
    } else if (rows.palette.size() <= FewColours::kMost) {
        rows.fill = [pixels, width, few = FewColours(rows.palette)](int32_t y, uint8_t *out) {
            few.Index(pixels + size_t(y) * width, width, out);
        };
    } else {
        rows.fill = [pixels, width, any = ColourIndex(rows.palette)](int32_t y, uint8_t *out) {
            any.Index(pixels + size_t(y) * width, width, out);
        };
    }
    return rows;
}

PngRows RowsOf(const IndexedImage &image) {
    const size_t width = size_t(image.width());
    return WithColoursPresent(
        {image.width(), image.height(), image.Palette(),
         [&image, width](int32_t y, uint8_t *out) { std::copy_n(image.row(y), width, out); }});
}
