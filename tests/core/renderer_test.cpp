// The egg renderer against the figures a default draw is known to give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "core/multiple_of.h"
#include "core/renderer.h"
#include "core/stats_surface.h"
#include "tests/core/op_log.h"

namespace {

// Draws whole eggs onto a recording or counting surface and checks the operations, colours and
// totals against fixed figures; the arithmetic behind a draw is also tested by itself. A draw test
// usually takes a fresh default record, changes a setting or two, draws it and filters the log by
// kind. Grid checks rely on the order of the pixels: cell (i, j) is entry i * resolution + j.
// Projection leaves its result in the global currentPoint, so it must be read before the next
// projection.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Returns a new record each time, so a test can change its copy without touching the global
// EggSettings.
EggSettingsRecord Defaults() {
    return EggSettingsRecord{};
}

// The log is returned by value and outlives the draw, so callers can filter it in the same
// expression.
OpLog Draw(const EggSettingsRecord &settings, ClientSize size = {400, 400}) {
    OpLog log(size);
    DrawEgg(log, settings);
    return log;
}

TEST(Settings, DefaultsAreTheInitialValues) {
    EXPECT_EQ(EggSettings.resolution, 720);
    EXPECT_EQ(EggSettings.modulus, 2);
    EXPECT_EQ(EggSettings.radius, 23.0);
    EXPECT_EQ(EggSettings.alpha, 2.718281828);
    // The default alpha stops at nine decimals. Swapping in M_E would look harmless but is a
    // different double, and this line catches it.
    EXPECT_NE(EggSettings.alpha, M_E);
    EXPECT_EQ(EggSettings.equation, EQUATION_SINE);
}

struct TruncateCase {
    double value;
    int32_t expected;
};

// 2^32 + 5 keeps only its low half, 5, while 2^31 has just the sign bit of an int32_t set and
// becomes INT32_MIN. Converting a double outside the 64-bit range is undefined in C++, so the
// result there is pinned to 0, as it is for NaN and the infinities.
TEST(TruncateToInt, KeepsTheLow32BitsOfThe64BitTruncation) {
    const TruncateCase cases[] = {
        {3.9, 3},
        {-3.9, -3},
        {0x1p32 + 5, 5},
        {0x1p31, INT32_MIN},
        {-0x1p31, INT32_MIN},
        {0x1p31 - 1, INT32_MAX},
        {1e19, 0},
        {-0x1p63, 0},  // in range, and its low 32 bits are zero
        {-0x1p63 + 0x1p32 * 3 + 0x1p11 * 7, 7 * 2048},
        {0x1p63, 0},  // one past the 64-bit range
        {-0x1p64, 0},
        {kNaN, 0},
        {kInf, 0},
        {-kInf, 0},
        {-0.0, 0},
        {-184.0, -184},
        {std::nextafter(-184.0, 0.0), -183},
    };
    for (const TruncateCase &c : cases) {
        EXPECT_EQ(TruncateToInt(c.value), c.expected) << c.value;
    }
}

TEST(TurnPoint, NegatesXThroughTheFormulaAsWritten) {
    Point3 p{5.0, 7.0, -3.0};
    // At angle 0 the sine is exactly 0 and the cosine exactly 1, so the results can be compared
    // without a tolerance.
    TurnPoint(p, 0.0);
    EXPECT_EQ(p.x, -5.0);
    EXPECT_EQ(p.y, 7.0);
    EXPECT_EQ(p.z, -3.0);

    // Infinity times sin(0) is NaN, so an infinite coordinate does not survive the turn.
    Point3 q{kInf, 1.0, -kInf};
    TurnPoint(q, 0.0);
    EXPECT_TRUE(std::isnan(q.x));
    EXPECT_TRUE(std::isnan(q.z));
}

TEST(ProjectPoint, RoundsTheQuotientBeforeScaling) {
    // 23 / -150 rounded, times 1200, is halfway to -184 and rounds to it; unrounded it
    // would truncate to -183.
    ProjectPoint({0.0, 23.0, 0.0});
    EXPECT_EQ(currentPoint.x, 0);
    EXPECT_EQ(currentPoint.y, -184);

    // At the eye the quotients are infinite or NaN and come out as 0.
    ProjectPoint({1.0, 0.0, 150.0});
    EXPECT_EQ(currentPoint.x, 0);
    EXPECT_EQ(currentPoint.y, 0);
    // Beyond the eye the point is mirrored through the centre.
    ProjectPoint({-10.0, 10.0, 160.0});
    // The divisor is z - 150, here 10, so x is -10 / 10 * 1200 = -1200. In front of the eye the
    // divisor is negative, which is why a positive y gives a negative pixel row there.
    EXPECT_EQ(currentPoint.x, -1200);
    EXPECT_EQ(currentPoint.y, 1200);
}

struct MultipleCase {
    int32_t k;
    int32_t modulus;
    bool multiple;
};

// Covers the two cases where the % operator is undefined in C++: a modulus of 0, which here
// accepts only k = 0, and INT32_MIN with -1, which counts as divisible. The sign of the modulus
// makes no difference.
TEST(IsMultiple, IsTheMathematicalDivisibility) {
    const MultipleCase cases[] = {
        {-2, 2, true},
        {-1, 2, false},
        {5, 1, true},
        {6, -3, true},
        {7, -3, false},
        {0, 0, true},
        {1, 0, false},
        {INT32_MIN, 0, false},
        {INT32_MIN, -1, true},
        {INT32_MAX, -1, true},
        {INT32_MIN, INT32_MIN, true},
        {INT32_MAX, INT32_MIN, false},
        {INT32_MIN, 2, true},
        {92030, 2, true},
        {90605, 2, false},
    };
    for (const MultipleCase &c : cases) {
        EXPECT_EQ(IsMultiple(c.k, c.modulus), c.multiple) << c.k << " mod " << c.modulus;
        // The same table is run through the prepared divisor, so both forms must give the same
        // answers, edge cases included.
        EXPECT_EQ(MultipleOf(c.modulus)(c.k), c.multiple) << c.k << " mod " << c.modulus;
    }
}

// The multiplication against the division: every k near 0, near the ends of the range and
// near multiples of the modulus, for small, large, power-of-two and extreme moduli.
TEST(MultipleOf, AgreesWithTheRemainder) {
    std::vector<int32_t> moduli = {INT32_MIN, INT32_MIN + 1, -65536, -7,       -2, -1, 0, 1, 2,
                                   3,         641,           65536,  INT32_MAX};
    for (int32_t m = -300; m <= 300; m += 7)
        moduli.push_back(m);
    // The fixed seed repeats the same moduli and values on each run. The generator yields 32
    // unsigned bits, so the cast gives negative numbers as well.
    std::mt19937 random(7);
    for (int i = 0; i < 200; ++i)
        moduli.push_back(int32_t(random()));
    for (const int32_t m : moduli) {
        const MultipleOf multiple(m);
        // Held in 64 bits because the products below can leave the 32-bit range: 2^20 * 65536 is
        // 2^36.
        std::vector<int64_t> ks = {INT32_MIN, INT32_MIN + 1, INT32_MAX - 1, INT32_MAX};
        for (int64_t k = -1000; k <= 1000; ++k)
            ks.push_back(k);
        for (int64_t q : {int64_t(2), int64_t(3), int64_t(1) << 20, int64_t(INT32_MAX) / 3}) {
            // Adds a multiple of m and its neighbours on both sides, for either sign of q, where
            // an inexact test would first go wrong.
            for (int64_t near = -1; near <= 1; ++near)
                ks.push_back(q * m + near), ks.push_back(-q * m + near);
        }
        for (int i = 0; i < 1000; ++i)
            ks.push_back(int32_t(random()));
        for (const int64_t k : ks) {
            // Products out of range are dropped, not wrapped, since a wrapped value would no
            // longer be near a multiple of m.
            if (k < INT32_MIN || k > INT32_MAX)
                continue;
            ASSERT_EQ(multiple(int32_t(k)), IsMultiple(int32_t(k), m)) << k << " mod " << m;
        }
    }
}

TEST(DrawEgg, DefaultOperationSequence) {
    const OpLog log = Draw(Defaults());
    const std::vector<Op> &ops = log.ops;
    // Two captions, opening and closing the context, one each of size, erase, origin and pen, then
    // 361 moves, 360 lines and 720 * 720 = 518400 pixels. It must be an ASSERT, because the
    // indexing below relies on this length.
    ASSERT_EQ(ops.size(), 2 + 2 + 1 + 1 + 1 + 1 + 361 + 360 + 518400u);

    const std::vector<Op> head = {
        {OpKind::SetCaption, 0},
        {OpKind::OpenContext},
        {OpKind::GetClientSize, 400, 400},
        {OpKind::EraseClientArea},
        {OpKind::SetWindowOrigin, -200, -200},
        {OpKind::SelectWhitePen},
        {OpKind::MoveTo, 0, -184},
    };
    EXPECT_EQ(std::vector<Op>(ops.begin(), ops.begin() + head.size()), head);

    size_t at = head.size();
    // Each line is followed by a move to its own end point. With the first move in the head, that
    // makes 361 moves for 360 lines.
    for (int i = 1; i <= 360; ++i, at += 2) {
        ASSERT_EQ(ops[at].kind, OpKind::LineTo) << i;
        ASSERT_EQ(ops[at + 1].kind, OpKind::MoveTo) << i;
        EXPECT_EQ(ops[at].x, ops[at + 1].x);
        EXPECT_EQ(ops[at].y, ops[at + 1].y);
    }
    for (size_t n = 0; n < 518400; ++n, ++at) {
        ASSERT_EQ(ops[at].kind, OpKind::SetPixel) << n;
    }
    // After the loops, at is the second last entry. The finishing caption is set while the context
    // is still open.
    EXPECT_EQ(ops[at], (Op{OpKind::SetCaption, 1}));
    EXPECT_EQ(ops[at + 1], (Op{OpKind::CloseContext}));
    EXPECT_EQ(log.captions, (std::vector<std::string>{"Don't Bother me. I'm Coloring my Egg !!!",
                                                      "***** FINISHED *****"}));
}

TEST(DrawEgg, OutlineVertices) {
    const std::vector<Op> moves = Draw(Defaults()).Only(OpKind::MoveTo);
    ASSERT_EQ(moves.size(), 361u);
    struct Vertex {
        int i, x, y;
    };
    // Rows grow downwards, so the pole has a negative y. Truncation is towards zero: anything just
    // short of 184 becomes 183, which is why vertex 0 reaches -184 but vertex 360 stops at -183.
    const Vertex vertices[] = {
        {0, 0, -184},  {1, 3, -183},   {2, 6, -183},    {45, 130, -130}, {90, 183, 0},
        {180, 0, 183}, {270, -183, 0}, {359, -3, -183}, {360, 0, -183},
    };
    for (const Vertex &v : vertices) {
        EXPECT_EQ(moves[v.i].x, v.x) << "vertex " << v.i;
        EXPECT_EQ(moves[v.i].y, v.y) << "vertex " << v.i;
    }
    // The last vertex falls one pixel short of the first, so all 361 differ.
    std::set<std::pair<int, int>> distinct;
    for (const Op &m : moves)
        distinct.insert({m.x, m.y});
    EXPECT_EQ(distinct.size(), 361u);
}

TEST(DrawEgg, GridCellsUnderBothEquations) {
    struct Cell {
        int i, j, px, py;
        double sineV;
        int32_t sineK;
        COLORREF sineColour;
        int32_t squaresV, squaresK;
        COLORREF squaresColour;
    };
    const COLORREF R = COLOUR_RED, W = COLOUR_WHITE;
    // K is alpha times V, truncated, and an even K is red under the default modulus of 2. Cell
    // (100, 200) with squares: 134² + 124² = 33332, times 2.718281828 is about 90605.8, so K is
    // 90605, odd and white. In the first row, -0.976584 gives about -2.65, truncated to -2 and
    // red.
    const Cell cells[] = {
        {0, 0, 0, -184, -0.976584, -2, R, 33856, 92030, R},
        {0, 1, 0, -183, -0.708680, -1, W, 33489, 91032, R},
        {0, 360, 183, 0, 0.708680, 1, W, 33489, 91032, R},
        {100, 200, 134, -124, 1.881612, 5, W, 33332, 90605, W},
        {180, 540, 99, 140, -0.018967, 0, R, 29401, 79920, R},
        {360, 360, 0, 0, 0.0, 0, R, 0, 0, R},
        {719, 719, 0, 183, 0.708680, 1, W, 33489, 91032, R},
    };
    EggSettingsRecord squares = Defaults();
    squares.equation = EQUATION_SQUARES;
    const std::vector<Op> sinePixels = Draw(Defaults()).Only(OpKind::SetPixel);
    const std::vector<Op> squarePixels = Draw(squares).Only(OpKind::SetPixel);
    for (const Cell &c : cells) {
        SCOPED_TRACE(testing::Message() << "cell " << c.i << ", " << c.j);
        // The pixels are logged row by row, so cell (719, 719) is entry 518399, the last one.
        const Op &sine = sinePixels[size_t(c.i) * 720 + c.j];
        const Op &square = squarePixels[size_t(c.i) * 720 + c.j];
        EXPECT_EQ(sine.x, c.px);
        EXPECT_EQ(sine.y, c.py);
        EXPECT_EQ(square.x, c.px);
        EXPECT_EQ(square.y, c.py);
        // The table gives six decimals, so the tolerance is half a unit of the last one. The
        // squares are whole numbers that a double holds exactly and are compared exactly.
        EXPECT_NEAR(EquationValue(c.px, c.py, EQUATION_SINE), c.sineV, 5e-7);
        EXPECT_EQ(CellValue(c.px, c.py, 2.718281828, EQUATION_SINE), c.sineK);
        EXPECT_EQ(sine.colour, c.sineColour);
        EXPECT_EQ(EquationValue(c.px, c.py, EQUATION_SQUARES), c.squaresV);
        EXPECT_EQ(CellValue(c.px, c.py, 2.718281828, EQUATION_SQUARES), c.squaresK);
        EXPECT_EQ(square.colour, c.squaresColour);
    }
}

TEST(DrawEgg, EveryPoleCellPaintsTheTopPixelRed) {
    const std::vector<Op> pixels = Draw(Defaults()).Only(OpKind::SetPixel);
    size_t onPole = 0;
    for (size_t n = 0; n < pixels.size(); ++n) {
        const Op &p = pixels[n];
        // Every 720th entry starts a new i with j = 0, and that cell is at the pole.
        if (n % 720 == 0) {
            EXPECT_EQ(p.x, 0);
            EXPECT_EQ(p.y, -184);
        }
        if (p.x == 0 && p.y == -184) {
            ++onPole;
            EXPECT_EQ(p.colour, COLOUR_RED);
        }
        // px = -py makes the sine equation exactly zero: red whatever alpha and modulus.
        if (p.x == -p.y) {
            EXPECT_EQ(p.colour, COLOUR_RED) << p.x << ", " << p.y;
        }
    }
    // Only 720 of these are the j = 0 cells. The other 1866 are cells whose projection truncates
    // to the same pixel.
    EXPECT_EQ(onPole, 2586u);
}

TEST(DrawEgg, GridSpansSlightlyBeyondTheOutline) {
    int32_t lo = 0, hi = 0;
    for (const Op &p : Draw(Defaults()).Only(OpKind::SetPixel)) {
        lo = std::min({lo, p.x, p.y});
        hi = std::max({hi, p.x, p.y});
    }
    // Points in front of the centre are nearer the eye and project larger. The widest reach is
    // 1200 * 23 / sqrt(150² - 23²), about 186.2, against 184 for the outline.
    EXPECT_EQ(lo, -186);
    EXPECT_EQ(hi, 186);
}

struct TotalsCase {
    int32_t equation;
    GridStats totals;
};

// Runs with repeats, positions far outside the dense square and a position painted red and
// then white: taken as a run or call by call, the totals are the same, and the last colour
// of a position is the one that counts.
TEST(StatsSurface, CountsRunsAsTheirCalls) {
    const int32_t x[] = {0, 0, 5000, INT32_MIN, -2048, 2047, 7};
    const int32_t y[] = {0, 0, -3, INT32_MAX, -2048, 2047, 7};
    const COLORREF colour[] = {COLOUR_RED,   COLOUR_WHITE, COLOUR_RED, COLOUR_RED,
                               COLOUR_WHITE, COLOUR_RED,   COLOUR_RED};
    const uint32_t repeat[] = {3, 2, 1, 4, 1, 2, 5};
    const PixelRun run{x, y, colour, 7, repeat};
    StatsSurface batched, single;
    batched.SetPixels(run);
    // Repeats are expanded in place, so the single calls keep the order of the run and the last
    // colour at (0, 0) is white in both.
    for (size_t i = 0; i < run.count; ++i) {
        for (uint32_t r = 0; r < repeat[i]; ++r)
            single.SetPixel(x[i], y[i], colour[i]);
    }
    for (const StatsSurface *stats : {&batched, &single}) {
        const GridStats t = stats->Totals();
        // The repeats add up to 18 calls, 15 of them red. There are six distinct positions, as (0,
        // 0) occurs twice; it and (-2048, -2048) end white, leaving four red.
        EXPECT_EQ(t.cells, 18u);
        EXPECT_EQ(t.redCells, 15u);
        EXPECT_EQ(t.gridPixels, 6u);
        EXPECT_EQ(t.redGridPixels, 4u);
    }
}

TEST(DrawEgg, DefaultTotals) {
    // The equation affects only the colours, so both rows share 518400 cells on 108921 distinct
    // pixels.
    const TotalsCase cases[] = {
        {EQUATION_SINE, {518400, 312558, 108921, 65401}},
        {EQUATION_SQUARES, {518400, 255389, 108921, 54093}},
    };
    for (const TotalsCase &c : cases) {
        EggSettingsRecord settings = Defaults();
        settings.equation = c.equation;
        StatsSurface stats;
        DrawEgg(stats, settings);
        const GridStats t = stats.Totals();
        EXPECT_EQ(t.cells, c.totals.cells) << c.equation;
        EXPECT_EQ(t.redCells, c.totals.redCells) << c.equation;
        EXPECT_EQ(t.gridPixels, c.totals.gridPixels) << c.equation;
        EXPECT_EQ(t.redGridPixels, c.totals.redGridPixels) << c.equation;
    }
}

TEST(DrawEgg, WindowOriginIsMinusHalfTheClientSize) {
    struct OriginCase {
        ClientSize size;
        int32_t x, y;
    };
    // Halves are truncated towards zero: 301 gives -150, and a size of 1 gives 0, where rounding
    // down would give -1.
    const OriginCase cases[] = {
        {{400, 301}, -200, -150}, {{0, 0}, 0, 0}, {{1, 1}, 0, 0}, {{641, 480}, -320, -240}};
    EggSettingsRecord settings = Defaults();
    // The origin does not depend on the grid, so a tiny one keeps these draws short.
    settings.resolution = 2;
    for (const OriginCase &c : cases) {
        const std::vector<Op> origin = Draw(settings, c.size).Only(OpKind::SetWindowOrigin);
        ASSERT_EQ(origin.size(), 1u);
        EXPECT_EQ(origin[0].x, c.x) << c.size.width << "x" << c.size.height;
        EXPECT_EQ(origin[0].y, c.y) << c.size.width << "x" << c.size.height;
    }
}

TEST(DrawEgg, NoGridWithoutAPositiveResolution) {
    for (int32_t resolution : {0, -5, INT32_MIN}) {
        EggSettingsRecord settings = Defaults();
        settings.resolution = resolution;
        // The outline and both captions do not depend on the resolution, so they must appear in
        // full even when the grid is left out.
        const OpLog log = Draw(settings);
        EXPECT_EQ(log.Count(OpKind::MoveTo), 361u) << resolution;
        EXPECT_EQ(log.Count(OpKind::LineTo), 360u) << resolution;
        EXPECT_EQ(log.Count(OpKind::SetPixel), 0u) << resolution;
        EXPECT_EQ(log.captions.size(), 2u) << resolution;
    }
}

TEST(DrawEgg, ResolutionOneSetsThePoleOnly) {
    EggSettingsRecord settings = Defaults();
    settings.resolution = 1;
    EXPECT_EQ(Draw(settings).Only(OpKind::SetPixel),
              (std::vector<Op>{{OpKind::SetPixel, 0, -184, COLOUR_RED}}));
}

// Settings the dialog rejects still reach the renderer and draw by the same formulas.
struct ColourRuleCase {
    const char *name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*change)(EggSettingsRecord &);
    bool allRed;
};

TEST(DrawEgg, OutOfRangeSettingsThatPaintEveryCellRed) {
    // A modulus of 1 or -1 divides every k. The other rows force k to 0, a multiple of any
    // modulus: alpha 1e300 pushes each non-zero product past the 64-bit range, which truncates to
    // 0, alpha 0 clears the product, and radius 0 puts every point at (0, 0), where the equation
    // is 0.
    const ColourRuleCase cases[] = {
        {"modulus 1", [](EggSettingsRecord &s) { s.modulus = 1; }, true},
        {"modulus -1", [](EggSettingsRecord &s) { s.modulus = -1; }, true},
        {"alpha 1e300", [](EggSettingsRecord &s) { s.alpha = 1e300; }, true},
        {"alpha 1e300, squares",
         [](EggSettingsRecord &s) {
             s.alpha = 1e300;
             s.equation = EQUATION_SQUARES;
         },
         true},
        {"alpha 0", [](EggSettingsRecord &s) { s.alpha = 0.0; }, true},
        {"radius 0", [](EggSettingsRecord &s) { s.radius = 0.0; }, true},
    };
    for (const ColourRuleCase &c : cases) {
        EggSettingsRecord settings = Defaults();
        settings.resolution = 90;
        c.change(settings);
        for (const Op &p : Draw(settings).Only(OpKind::SetPixel)) {
            ASSERT_EQ(p.colour, COLOUR_RED) << c.name << " at " << p.x << ", " << p.y;
        }
    }
}

TEST(DrawEgg, RadiiThatPutEverythingOnTheCentre) {
    // A radius of 0 makes every point (0, 0, 0). An infinite one makes every coordinate
    // infinite or NaN after the turn, and every projection of those is 0.
    for (double radius : {0.0, kInf}) {
        EggSettingsRecord settings = Defaults();
        settings.radius = radius;
        settings.resolution = 50;
        // Binding the loop to a member of the temporary log keeps the whole log alive until the
        // loop ends.
        for (const Op &op : Draw(settings).ops) {
            // The size and origin entries also carry non-zero x and y, so only drawing operations
            // are checked.
            if (op.kind == OpKind::MoveTo || op.kind == OpKind::LineTo ||
                op.kind == OpKind::SetPixel) {
                ASSERT_EQ(op.x, 0) << radius;
                ASSERT_EQ(op.y, 0) << radius;
            }
        }
    }
}

TEST(DrawEgg, NegativeModulusPaintsAsItsAbsoluteValue) {
    for (int32_t equation : {EQUATION_SINE, EQUATION_SQUARES}) {
        EggSettingsRecord positive = Defaults();
        positive.equation = equation;
        positive.modulus = 3;
        EggSettingsRecord negative = positive;
        negative.modulus = -3;
        // Compares the complete logs, so positions, colours and order must all match, not just the
        // number of red cells.
        EXPECT_EQ(Draw(positive).ops, Draw(negative).ops) << equation;
    }
}

TEST(DrawEgg, ModulusZeroTakesOnlyZero) {
    EggSettingsRecord settings = Defaults();
    settings.modulus = 0;
    for (const Op &p : Draw(settings).Only(OpKind::SetPixel)) {
        // The colour can be worked out again from the logged pixel because k depends only on the
        // truncated position, alpha and the equation. A small value also counts as zero: -0.018967
        // times alpha truncates to 0.
        const bool zero = CellValue(p.x, p.y, settings.alpha, settings.equation) == 0;
        ASSERT_EQ(p.colour, zero ? COLOUR_RED : COLOUR_WHITE) << p.x << ", " << p.y;
    }
}

TEST(EquationValue, SquaresWrapIn32Bits) {
    // 46341 is the first integer whose square, 2147488281, exceeds INT32_MAX; less 2^32 it is
    // -2147479015. Likewise 65536² is exactly 2^32 and wraps to 0.
    EXPECT_EQ(EquationValue(46341, 0, EQUATION_SQUARES), -2147479015.0);
    EXPECT_EQ(EquationValue(0, 46341, EQUATION_SQUARES), -2147479015.0);
    EXPECT_EQ(EquationValue(65536, 65536, EQUATION_SQUARES), 0.0);
    EXPECT_EQ(EquationValue(INT32_MIN, INT32_MIN, EQUATION_SQUARES), 0.0);
    // Any equation other than the sine one is the squares one.
    EXPECT_EQ(EquationValue(3, 4, 7), 25.0);
    // Large alpha gives k = INT32_MIN, which modulus -1 still divides.
    EXPECT_EQ(CellValue(0, 1, -0x1p31, EQUATION_SQUARES), INT32_MIN);
}

TEST(DrawEgg, ExtremeRadiiDrawWithoutFault) {
    // A radius of 150 lets z reach the eye, where the divisor is 0, and larger ones go past it.
    // Only the counts are checked: whatever the coordinates become, no line or cell may be
    // skipped.
    for (double radius : {kInf, -kInf, 1e300, 1e9, 150.0, 200.0, -23.0, kNaN}) {
        EggSettingsRecord settings = Defaults();
        settings.radius = radius;
        settings.resolution = 64;
        const OpLog log = Draw(settings);
        EXPECT_EQ(log.Count(OpKind::SetPixel), 64u * 64u) << radius;
        EXPECT_EQ(log.Count(OpKind::LineTo), 360u) << radius;
    }
}

}  // namespace
