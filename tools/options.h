// The command line of egg-render.
#pragma once

#include <optional>
#include <string>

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
    // An animation: with frames > 0, the swept settings move over that many pictures.
    int32_t frames = 0;
    SettingsSweep sweep;
    std::optional<double> framesPerSecond;
};

inline constexpr double kDefaultFramesPerSecond = 25.0;

// Fills options from argv; returns an empty string, or one line that names the fault.
std::string ParseRenderOptions(int argc, char **argv, RenderOptions &options);

// The value rules of the options, exposed for tests. Each returns false on a bad text.
bool ParseInt32Argument(const std::string &text, int32_t &value);
bool ParseRealArgument(const std::string &text, double &value);
bool ParseSizeArgument(const std::string &text, ClientSize &size);
