// The frames of a sweep drawn side by side: handed over in order, each the egg drawn alone.
#include "animation/sweep_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/image_surface.h"
#include "core/renderer.h"
#include "core/stats_surface.h"
#include "tests/support/failure_text.h"

namespace {

// A job small enough to draw many times over, with alpha and radius both swept and with counts,
// pictures and GIF encoding asked for, so that one run yields what the tests compare.
SweepJob SmallJob(int threads, int64_t frames) {
    SweepJob job;
    job.base.resolution = 90;
    job.sweep.alpha = SweepRange{1.0, 3.5};
    job.sweep.radius = SweepRange{6.0, 13.0};
    job.frames = frames;
    job.size = {64, 48};
    job.threads = threads;
    job.counts = true;
    job.pictures = true;
    job.gif = GifAnimationShape{64, 48, kEggPalette, 25.0};
    return job;
}

// The egg of these settings drawn on its own, on one thread.
struct Alone {
    std::vector<uint8_t> indices;
    GridStats stats;
};

// Draws the egg twice, since the picture and the cell counts come from different surfaces. The
// result is the reference that a sweep's frame must match.
Alone DrawAlone(const EggSettingsRecord &settings, ClientSize size) {
    ImageSurface image(size.width, size.height);
    DrawEgg(image, settings, {.threads = 1});
    StatsSurface stats;
    DrawEgg(stats, settings, {.threads = 1});
    Alone alone;
    // The RGB picture through the palette: the frames' indices come from another raster.
    for (const Pixel pixel : image.image().pixels()) {
        // The mask drops the top byte before the look-up, and a colour's position in the palette
        // is its index. A colour that is absent fails the expectation below without ending the
        // loop.
        const auto at = std::find(kEggPalette.begin(), kEggPalette.end(), pixel & 0xFFFFFFu);
        EXPECT_NE(at, kEggPalette.end());
        alone.indices.push_back(uint8_t(at - kEggPalette.begin()));
    }
    alone.stats = stats.Totals();
    return alone;
}

bool operator==(const GridStats &a, const GridStats &b) {
    return a.cells == b.cells && a.redCells == b.redCells && a.gridPixels == b.gridPixels &&
           a.redGridPixels == b.redGridPixels;
}

// Jobs that draw every frame, and one whose frames are the first egg recoloured.
std::vector<std::pair<const char *, SweepJob>> Jobs(int threads, int64_t frames) {
    SweepJob drawn = SmallJob(threads, frames);
    SweepJob recoloured = SmallJob(threads, frames);
    recoloured.counts = false;
    // With no radius range the radius stays the base's in each frame, as frames that differ only
    // in colour need.
    recoloured.sweep.radius.reset();
    recoloured.sweep.modulus = SweepRange{2, 7};
    recoloured.base.equation = EQUATION_SQUARES;
    recoloured.sweep.alpha = SweepRange{0.5, 0.05};
    return {{"alpha and radius, counted", drawn}, {"alpha and modulus, recoloured", recoloured}};
}

TEST(RenderSweep, HandsOverEveryFrameInOrderAsItWouldBeDrawnAlone) {
    // Sixteen threads outnumber the frames in each case, one thread never does, and nine frames
    // outnumber five threads, so both ways of sharing the threads out come up.
    for (int threads : {1, 2, 5, 16}) {
        for (int64_t frames : {1, 2, 9}) {
            for (const auto &[name, job] : Jobs(threads, frames)) {
                SCOPED_TRACE(testing::Message()
                             << name << ", " << threads << " threads, " << frames << " frames");
                // The index expected next: captured by reference and raised once per delivery, it
                // reveals a frame that is skipped, repeated or out of order.
                int64_t next = 0;
                std::vector<uint8_t> before;
                const std::string error = FailureOf(RenderSweep(job, [&](const SweepFrame &frame) {
                    EXPECT_EQ(frame.index, next);
                    const EggSettingsRecord settings = job.sweep.Frame(job.base, next, frames);
                    EXPECT_EQ(frame.settings.alpha, settings.alpha);
                    EXPECT_EQ(frame.settings.radius, settings.radius);
                    EXPECT_EQ(frame.settings.modulus, settings.modulus);
                    const Alone alone = DrawAlone(settings, job.size);
                    EXPECT_TRUE(frame.indices == alone.indices);
                    if (job.counts) {
                        EXPECT_TRUE(frame.stats == alone.stats);
                    }
                    // The bytes are those of the frame encoded against the one before it.
                    std::vector<uint8_t> encoded;
                    // before is empty for frame 0 and otherwise holds the previous frame's
                    // indices, so it may be replaced only after this encoding.
                    EXPECT_EQ(
                        FailureOf(EncodeGifFrame(*job.gif, next, before, alone.indices, encoded)),
                        "");
                    EXPECT_TRUE(frame.encoded == encoded);
                    before = alone.indices;
                    ++next;
                    return ErrorOr<void>();
                }));
                EXPECT_EQ(error, "");
                // The callback cannot notice frames missing at the end of the sweep; this count
                // does.
                EXPECT_EQ(next, frames);
            }
        }
    }
}

TEST(RenderSweep, StopsAtTheFirstFailure) {
    for (int threads : {1, 4}) {
        int64_t delivered = 0;
        const std::string error =
            FailureOf(RenderSweep(SmallJob(threads, 20), [&](const SweepFrame &frame) {
                // The error returns before the count is raised, so frames 0 to 5 make six
                // deliveries; a frame handed over after the failure would make it seven or more.
                if (frame.index == 6)
                    return ErrorOr<void>(Error("frame 6 failed"));
                ++delivered;
                return ErrorOr<void>();
            }));
        EXPECT_EQ(error, "frame 6 failed");
        EXPECT_EQ(delivered, 6);
    }
}

TEST(PlanSweepThreads, SideBySideAsFarAsFramesAndMemoryAllow) {
    struct Case {
        int threads;
        int64_t frames;
        ClientSize size;
        int sideBySide, perFrame;
    };
    // In each row sideBySide times perFrame stays within threads. 15 threads for 2 frames give 2
    // side by side with 15 / 2 = 7 threads each, one left over; 4 threads for a single frame all
    // go to it.
    const Case cases[] = {
        {15, 120, {400, 400}, 15, 1}, {15, 2, {400, 400}, 2, 7},       {4, 1, {400, 400}, 1, 4},
        {1, 50, {400, 400}, 1, 1},    {15, 30, {16384, 16384}, 1, 15},  // one such frame fills the
                                                                        // memory there is for
                                                                        // frames
    };
    for (const Case &c : cases) {
        SweepJob job = SmallJob(c.threads, c.frames);
        job.size = c.size;
        const SweepThreads plan = PlanSweepThreads(job);
        EXPECT_EQ(plan.frames, c.sideBySide) << c.threads << " " << c.frames;
        EXPECT_EQ(plan.perFrame, c.perFrame) << c.threads << " " << c.frames;
    }
}

}  // namespace
