/*
 * Works out the settings for one picture of an animation. Frame copies the base settings and
 * replaces each swept field with its SweepValue, rounded and clamped for the integer fields.
 * SplitSweepText cuts a FROM:TO text into its two ends without reading them as numbers.
 */
#include "tools/sweep.h"

#include <cmath>
#include <limits>

double SweepValue(const SweepRange &range, int64_t frame, int64_t frames) {
    if (frame <= 0 || frames <= 1) {
        return range.from;
    }
    // Returns the end itself, free of rounding error. From 0 to 10 over 5 frames, frame 1 gives
    // 2.5 and frame 4 exactly 10.
    if (frame >= frames - 1) {
        return range.to;
    }
    const double steps = double(frames - 1);
    const double value = range.from + (range.to - range.from) * double(frame) / steps;
    if (!std::isfinite(value) && std::isfinite(range.from) && std::isfinite(range.to)) {
        // TO - FROM left the double range; weighing the two ends cannot.
        const double t = double(frame) / steps;
        // From -1e308 to 1e308 at t = 0.5 this adds -5e307 and 5e307, giving 0.
        return range.from * (1.0 - t) + range.to * t;
    }
    return value;
}

int32_t RoundToInt32(double v) {
    if (std::isnan(v)) {
        return 0;
    }
    const double rounded = std::round(v);  // halves go away from zero
    // Clamped while still a double, because converting an out-of-range value to int32_t is
    // undefined.
    if (rounded >= 2147483647.0) {
        return std::numeric_limits<int32_t>::max();
    }
    if (rounded <= -2147483648.0) {
        return std::numeric_limits<int32_t>::min();
    }
    return int32_t(rounded);
}

EggSettingsRecord SettingsSweep::Frame(const EggSettingsRecord &base, int64_t frame,
                                       int64_t frames) const {
    EggSettingsRecord settings = base;
    if (resolution) {
        settings.resolution = RoundToInt32(SweepValue(*resolution, frame, frames));
    }
    if (modulus) {
        settings.modulus = RoundToInt32(SweepValue(*modulus, frame, frames));
    }
    if (radius) {
        settings.radius = SweepValue(*radius, frame, frames);
    }
    if (alpha) {
        settings.alpha = SweepValue(*alpha, frame, frames);
    }
    return settings;
}

bool SplitSweepText(const std::string &text, std::string &from, std::string &to) {
    const size_t colon = text.find(':');
    // Both ends must be non-empty. "1:2:3" splits into "1" and "2:3".
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) {
        return false;
    }
    from = text.substr(0, colon);
    to = text.substr(colon + 1);
    return true;
}
