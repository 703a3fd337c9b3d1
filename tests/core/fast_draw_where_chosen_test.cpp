// The default draw against the full walk where fifteen threads take the fast draw: the same
// picture byte for byte, colours and last projection included, in narrow, odd and wide windows,
// for radii drawn across [-400, 400] and just past the eye, and for the settings of the colours
// (the fast draw colours each pixel by the formulas, the walk by its tables).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <iomanip>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "core/cell_formulas.h"
#include "core/grid_engine.h"
#include "core/image_surface.h"
#include "core/renderer.h"
#include "core/vector_isa.h"
#include "tests/core/drawn_radii.h"

namespace {

// The threads of the machine the choice is made for.
constexpr int kThreads = 15;

// A picture that also keeps how many cells a fast draw has accounted for: one that ends
// accounts for every cell; one that hands over to the full walk does not.
class WatchedImage final : public ImageSurface {
public:
    using ImageSurface::ImageSurface;
    void GridCellsDone(uint64_t cells) override {
        uint64_t seen = cells_.load();
        while (cells > seen && !cells_.compare_exchange_weak(seen, cells)) {
        }
    }
    uint64_t cells() const { return cells_.load(); }

private:
    std::atomic<uint64_t> cells_{0};
};

// The pixels at which two pictures of one size differ: how many, and a few of them in logical
// coordinates with both colours.
std::string PictureDifferences(const ImageSurface &expected, const ImageSurface &actual,
                               ClientSize size) {
    const std::vector<Pixel> &a = expected.image().pixels(), &b = actual.image().pixels();
    size_t differing = 0;
    std::string shown;
    for (size_t k = 0; k < a.size(); ++k) {
        if (a[k] == b[k])
            continue;
        if (++differing <= 6) {
            const int32_t x = int32_t(k % size_t(size.width)) - size.width / 2;
            const int32_t y = int32_t(k / size_t(size.width)) - size.height / 2;
            char text[96];
            std::snprintf(text, sizeof text, " (%d, %d) walked %08x, default %08x", x, y, a[k],
                          b[k]);
            shown += text;
        }
    }
    return differing == 0 ? "" : std::to_string(differing) + " pixels differ:" + shown;
}

// Draws the settings the default way on kThreads threads, where the engine must choose the
// fast draw, and by the full walk on all the threads there are, and expects the same picture.
// Where the fast draw handed over, it is drawn again with no budget and held to the walk too;
// says whether it handed over.
bool ExpectThePictureOfTheFullWalk(const EggSettingsRecord &settings, ClientSize size) {
    WatchedImage chosen(size.width, size.height);
    if (!PrefersFastDraw(chosen, settings, {.walk = GridWalk::kCheapest, .threads = kThreads},
                         size)) {
        ADD_FAILURE() << "the default draw walks every cell here: take a denser grid";
        return false;
    }
    DrawEgg(chosen, settings, {.threads = kThreads});
    ImageSurface walked(size.width, size.height);
    DrawEgg(walked, settings, {.walk = GridWalk::kFull});
    EXPECT_EQ(PictureDifferences(walked, chosen, size), "");
    EXPECT_EQ(chosen.caption(), FINISHED_CAPTION);
    const uint64_t cells = uint64_t(settings.resolution) * uint64_t(settings.resolution);
    if (chosen.cells() == cells)
        return false;
    WatchedImage fast(size.width, size.height);
    DrawEgg(fast, settings, {.walk = GridWalk::kFast, .threads = kThreads});
    EXPECT_EQ(fast.cells(), cells) << "the fast draw with no budget left cells undecided";
    EXPECT_EQ(PictureDifferences(walked, fast, size), "") << "the fast draw with no budget";
    return true;
}

// Tells how many of a test's draws the fast draw handed over to the full walk.
void TellHandovers(int handedOver, int draws) {
    testing::Test::RecordProperty("handed_over",
                                  std::to_string(handedOver) + " of " + std::to_string(draws));
    if (handedOver > 0)
        std::printf(
            "the default draw's fast draw handed over to the full walk in %d of %d draws "
            "(each then drawn fast with no budget too)\n",
            handedOver, draws);
}

struct DenseCase {
    ClientSize size;
    int32_t resolution;
    std::vector<double> radii;
};

std::string Name(const DenseCase &c) {
    return std::to_string(c.size.width) + "x" + std::to_string(c.size.height) + "_n" +
           std::to_string(c.resolution);
}

// Two radii drawn across [-400, 400], one across the band just past the eye (150, 151], and
// the given ones.
std::vector<double> Radii(uint64_t seed, std::vector<double> more) {
    std::vector<double> radii = Drawn(seed, 2, -400.0, 400.0);
    for (double r : Drawn(seed + 100, 1, 0.0, 1.0))
        radii.push_back(151.0 - r);
    radii.insert(radii.end(), more.begin(), more.end());
    return radii;
}

// Named, not dumped as bytes, in the tests' names.
void PrintTo(const DenseCase &c, std::ostream *os) {
    *os << Name(c);
}

class FastDrawWhereChosen : public testing::TestWithParam<DenseCase> {};

TEST_P(FastDrawWhereChosen, DrawsThePictureOfTheFullWalk) {
    const DenseCase &c = GetParam();
    int handedOver = 0;
    for (const double radius : c.radii) {
        SCOPED_TRACE(testing::Message()
                     << Name(c) << ", radius " << std::setprecision(17) << radius);
        EggSettingsRecord settings;
        settings.resolution = c.resolution;
        settings.radius = radius;
        handedOver += ExpectThePictureOfTheFullWalk(settings, c.size);
    }
    TellHandovers(handedOver, int(c.radii.size()));
}

// Grids small enough to walk under the sanitizers and in WebAssembly: the narrowest windows,
// where fifteen threads take the fast draw from a few thousand cells each way.
INSTANTIATE_TEST_SUITE_P(
    Narrow, FastDrawWhereChosen,
    testing::Values(DenseCase{{1, 1}, 1200, Radii(1, {150.0000001, 23.0, 0.0})},
                    DenseCase{{7, 3}, 2001, Radii(2, {150.01, -150.5})},
                    DenseCase{{64, 48}, 2500, Radii(3, {150.001})}),
    [](const testing::TestParamInfo<DenseCase> &info) { return Name(info.param); });

// From 30000 cells each way, where the windows a user has take the fast draw on fifteen
// threads; the full walk of each is about a second.
INSTANTIATE_TEST_SUITE_P(Wide, FastDrawWhereChosen,
                         testing::Values(DenseCase{{1, 1}, 40000, Radii(11, {150.0001})},
                                         DenseCase{{7, 3}, 30000, Radii(12, {150.002, 150.01})},
                                         DenseCase{{520, 460}, 30001, Radii(13, {150.01, 150.001})},
                                         DenseCase{{1280, 729}, 30000, Radii(14, {150.01})},
                                         DenseCase{{1280, 729}, 36001, Radii(15, {150.002})},
                                         DenseCase{{1920, 1080}, 45000, Radii(16, {150.005})}),
                         [](const testing::TestParamInfo<DenseCase> &info) {
                             return Name(info.param);
                         });

// The colours: alphas that give 0, negative values, and values past 32 bits for both
// equations; moduli of 1, 0, negative, the largest, and powers of two, whose multiples the
// walk's tables find by other arithmetic than the formulas.
struct ColourCase {
    int32_t equation;
    double alpha;
};

std::string Name(const ColourCase &c) {
    std::string alpha = std::to_string(int64_t(c.alpha));
    std::replace(alpha.begin(), alpha.end(), '-', 'm');
    return std::string(c.equation == EQUATION_SINE ? "sine" : "squares") + "_alpha" + alpha +
           (c.alpha != double(int64_t(c.alpha)) ? "_5" : "");
}

// An egg's shape, its window and a grid on which the fast draw ends within its budget.
struct Shape {
    double radius;
    ClientSize size;
    int32_t resolution;
};

// Every modulus, on every instruction set, in each of the shapes.
void ExpectTheColoursOfTheFullWalk(const ColourCase &c, const std::vector<Shape> &shapes) {
    constexpr int32_t kModuli[] = {1, 0, -1, -3, 2, 7, 1024, 1 << 30, INT32_MIN, INT32_MAX};
    int handedOver = 0, draws = 0;
    for (VectorIsa isa : AllVectorIsas()) {
        if (!VectorIsaSupported(isa))
            continue;
        OverrideVectorIsa(isa);
        for (const Shape &shape : shapes) {
            for (const int32_t modulus : kModuli) {
                SCOPED_TRACE(testing::Message()
                             << VectorIsaName(isa) << ", " << Name(c) << ", modulus " << modulus
                             << ", radius " << shape.radius << ", " << shape.size.width << "x"
                             << shape.size.height << ", resolution " << shape.resolution);
                EggSettingsRecord settings;
                settings.resolution = shape.resolution;
                settings.radius = shape.radius;
                settings.equation = c.equation;
                settings.alpha = c.alpha;
                settings.modulus = modulus;
                handedOver += ExpectThePictureOfTheFullWalk(settings, shape.size);
                ++draws;
            }
        }
    }
    OverrideVectorIsa(std::nullopt);
    TellHandovers(handedOver, draws);
}

void PrintTo(const ColourCase &c, std::ostream *os) {
    *os << Name(c);
}

class FastDrawColours : public testing::TestWithParam<ColourCase> {};

// An egg that fills its window, and one that overflows a window of odd size.
TEST_P(FastDrawColours, AreTheFullWalksForEveryModulusOnEveryInstructionSet) {
    ExpectTheColoursOfTheFullWalk(GetParam(),
                                  {{23.0, {200, 200}, 6400}, {-100.0, {333, 201}, 8300}});
}

// The same in small windows, where small grids take the fast draw, for the sanitizers and
// WebAssembly.
TEST_P(FastDrawColours, AreTheFullWalksInSmallWindows) {
    ExpectTheColoursOfTheFullWalk(GetParam(), {{23.0, {24, 20}, 1000}, {-100.0, {33, 21}, 2200}});
}

INSTANTIATE_TEST_SUITE_P(
    Settings, FastDrawColours,
    testing::Values(ColourCase{EQUATION_SINE, 0.0}, ColourCase{EQUATION_SINE, -2.5},
                    ColourCase{EQUATION_SINE, 1e6}, ColourCase{EQUATION_SINE, 1e9},
                    ColourCase{EQUATION_SQUARES, 0.0}, ColourCase{EQUATION_SQUARES, -2.5},
                    ColourCase{EQUATION_SQUARES, 1e6}, ColourCase{EQUATION_SQUARES, 1e9}),
    [](const testing::TestParamInfo<ColourCase> &info) { return Name(info.param); });

}  // namespace
