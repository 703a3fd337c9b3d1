// The command line of egg-render: the settings, the client size, the outputs and how to compute.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/drawing_surface.h"
#include "core/settings.h"
#include "tools/sweep.h"

inline constexpr int32_t kMaxRenderSide = 16384;

struct RenderOptions {
    EggSettingsRecord settings;  // starts from the program's defaults
    ClientSize size{400, 400};
    std::optional<std::string> output;
    std::optional<std::string> trace;
    bool stats = false;
    int threads = 0;     // 0: all cores
    bool plain = false;  // the cell-by-cell yardstick in place of the fast grid
    bool help = false;
    bool version = false;
    bool defaultOutput = false;  // output is egg.png (egg.gif) because none was asked for
    // An animation: with frames > 0, the swept settings move over that many pictures.
    int32_t frames = 0;
    SettingsSweep sweep;
    std::optional<double> framesPerSecond;
};

inline constexpr double kDefaultFramesPerSecond = 25.0;

// Fills options from argv and checks that they fit together; returns an empty string, or one
// line that names the fault. With none of --output, --trace and --stats, output is egg.png,
// or egg.gif for an animation.
// --help and --version stop the checks.
std::string ParseRenderOptions(const std::vector<std::string> &arguments, RenderOptions &options);

// "WxH" with each side from 0 to kMaxRenderSide; false on any other text.
bool ParseSizeArgument(const std::string &text, ClientSize &size);
