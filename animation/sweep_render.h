// Draws the frames of a sweep on several threads at once and hands them over in order, with
// a bounded number of frames in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "animation/sweep.h"
#include "base/error_or.h"
#include "core/drawing_surface.h"
#include "core/egg_palette.h"
#include "core/raster.h"
#include "core/settings.h"
#include "core/stats_surface.h"
#include "formats/gif_file.h"

// One drawn frame, as it is handed over.
struct SweepFrame {
    int64_t index = 0;
    EggSettingsRecord settings;
    GridStats stats;               // when the job counts
    std::vector<uint8_t> indices;  // the picture in kEggPalette, when the job keeps pictures
    std::vector<uint8_t> encoded;  // the frame's bytes in the GIF, when the job makes one
    std::string error;             // why the frame could not be drawn or encoded
};

struct SweepJob {
    EggSettingsRecord base;
    SettingsSweep sweep;
    int64_t frames = 1;
    ClientSize size;
    int threads = 1;                       // in all, shared between frames drawn side by side
    bool plain = false;                    // the cell-by-cell yardstick in place of the fast grid
    bool fullWalk = false;                 // every cell walked, even where the fast draw would do
    bool counts = false;                   // fill in each frame's stats
    bool pictures = false;                 // fill in each frame's picture
    std::optional<GifAnimationShape> gif;  // and encode it for this animation
};

// How many frames are drawn side by side, and on how many threads each.
struct SweepThreads {
    int frames = 1;
    int perFrame = 1;
};
SweepThreads PlanSweepThreads(const SweepJob &job);

// Calls deliver for every frame in order, on this thread, while later frames are drawn. The
// error is the first failure (a frame's or deliver's), after which no frame is delivered.
ErrorOr<void> RenderSweep(const SweepJob &job,
                          const std::function<ErrorOr<void>(const SweepFrame &)> &deliver);
