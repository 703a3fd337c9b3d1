// Settings that move in a straight line over the frames of an animation.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/settings.h"

// A setting's first and last value.
struct SweepRange {
    double from = 0.0;
    double to = 0.0;
};

// The value in frame i of n (0-based, n >= 1): FROM + (TO - FROM) * i / (n - 1) in double
// arithmetic. The first frame is exactly FROM and the last exactly TO, and a single frame is
// FROM. Between two finite ends the value stays finite, even where TO - FROM overflows.
double SweepValue(const SweepRange &range, int64_t frame, int64_t frames);

// v rounded half away from zero to a 32-bit integer; values past either end of the range
// give that end, and NaN gives 0.
int32_t RoundToInt32(double v);

// The settings that sweep, each over its range; the others stay as given.
struct SettingsSweep {
    std::optional<SweepRange> resolution;
    std::optional<SweepRange> radius;
    std::optional<SweepRange> alpha;
    std::optional<SweepRange> modulus;

    bool Any() const { return resolution || radius || alpha || modulus; }
    // The settings of frame i of n: base, with every swept setting at its value for frame i.
    EggSettingsRecord Frame(const EggSettingsRecord &base, int64_t frame, int64_t frames) const;
};

// A setting that can sweep: its name, where its range is kept, and its value as a double.
struct SweepableSetting {
    const char *name;  // as the command line and the statistics name it, without "--"
    std::optional<SweepRange> SettingsSweep::*range;
    bool integer;  // a 32-bit integer setting, whose swept values are rounded
    double (*get)(const EggSettingsRecord &);
    void (*set)(EggSettingsRecord &, double);  // rounds for an integer setting
};

// resolution, radius, alpha and modulus, in the order the command line lists them.
extern const std::array<SweepableSetting, 4> kSweepableSettings;

// Splits "FROM:TO" at its colon; false when there is no colon or either side is empty.
bool SplitSweepText(const std::string &text, std::string &from, std::string &to);
