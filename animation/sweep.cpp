/*
 * Works out the settings of each frame of a sweep. SettingsSweep::Frame walks the table of
 * sweepable settings and, for each one that has a range, passes SweepValue's result to the table's
 * setter, which rounds it for integer settings.
 */
#include "animation/sweep.h"

#include <cmath>
#include <limits>

double SweepValue(const SweepRange &range, int64_t frame, int64_t frames) {
    // This also keeps the division below from seeing zero steps.
    if (frame <= 0 || frames <= 1) {
        return range.from;
    }
    if (frame >= frames - 1) {
        return range.to;
    }
    const double steps = double(frames - 1);
    const double value = range.from + (range.to - range.from) * double(frame) / steps;
    // The product can overflow as well: from 0 to 1e308, frame 5 of 11 multiplies 1e308 by 5, and
    // the weighted form gives 5e307.
    if (!std::isfinite(value) && std::isfinite(range.from) && std::isfinite(range.to)) {
        // TO - FROM left the double range; weighing the two ends cannot.
        const double t = double(frame) / steps;
        return range.from * (1.0 - t) + range.to * t;
    }
    return value;
}

int32_t RoundToInt32(double v) {
    // NaN fails both range checks below, and converting it or an out-of-range double to int32_t is
    // undefined.
    if (std::isnan(v)) {
        return 0;
    }
    const double rounded = std::round(v);  // halves go away from zero
    if (rounded >= 2147483647.0) {
        return std::numeric_limits<int32_t>::max();
    }
    if (rounded <= -2147483648.0) {
        return std::numeric_limits<int32_t>::min();
    }
    return int32_t(rounded);
}

// A new setting needs a row here, a larger array size, a range in SettingsSweep and a place in its
// Any(); RecolouredEgg::Fits must also refuse it if it moves the grid's pixels.
const std::array<SweepableSetting, 4> kSweepableSettings = {{
    {"resolution", &SettingsSweep::resolution, true,
     [](const EggSettingsRecord &s) { return double(s.resolution); },
     [](EggSettingsRecord &s, double v) { s.resolution = RoundToInt32(v); }},
    {"radius", &SettingsSweep::radius, false, [](const EggSettingsRecord &s) { return s.radius; },
     [](EggSettingsRecord &s, double v) { s.radius = v; }},
    {"alpha", &SettingsSweep::alpha, false, [](const EggSettingsRecord &s) { return s.alpha; },
     [](EggSettingsRecord &s, double v) { s.alpha = v; }},
    {"modulus", &SettingsSweep::modulus, true,
     [](const EggSettingsRecord &s) { return double(s.modulus); },
     [](EggSettingsRecord &s, double v) { s.modulus = RoundToInt32(v); }},
}};

EggSettingsRecord SettingsSweep::Frame(const EggSettingsRecord &base, int64_t frame,
                                       int64_t frames) const {
    EggSettingsRecord settings = base;
    for (const SweepableSetting &setting : kSweepableSettings) {
        if (const std::optional<SweepRange> &range = this->*setting.range)
            setting.set(settings, SweepValue(*range, frame, frames));
    }
    return settings;
}

bool SplitSweepText(const std::string &text, std::string &from, std::string &to) {
    // Splits at the first colon, so "1:2:3" gives "1" and "2:3". On failure from and to are left
    // untouched.
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) {
        return false;
    }
    from = text.substr(0, colon);
    to = text.substr(colon + 1);
    return true;
}
