// What one run of egg-render is asked to do: the settings, the client size, the outputs and how
// to compute, as its command line gives them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "animation/sweep.h"
#include "core/drawing_surface.h"
#include "core/settings.h"
#include "runner/output_formats.h"

inline constexpr int32_t kMaxRenderSide = 16384;

struct RenderOptions {
    EggSettingsRecord settings;  // starts from the program's defaults
    ClientSize size{400, 400};
    std::optional<std::string> output;
    OutputFormat format = OutputFormat::kPng;  // of output, as its name asks
    std::optional<std::string> trace;
    bool stats = false;
    int threads = 0;        // 0: all cores
    bool plain = false;     // the cell-by-cell yardstick in place of the fast grid
    bool fullWalk = false;  // every cell walked, even where the fast draw gives the same
    bool help = false;
    bool version = false;
    bool defaultOutput = false;  // output is egg.png (egg.gif) because none was asked for
    // An animation: with frames > 0, the swept settings move over that many pictures.
    int32_t frames = 0;
    SettingsSweep sweep;
    std::optional<double> framesPerSecond;
};

inline constexpr double kDefaultFramesPerSecond = 25.0;
