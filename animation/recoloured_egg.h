// An egg drawn once and coloured anew for each frame of a sweep that moves only alpha and the
// modulus. Those two change the colours of the grid's pixels, never which pixels the grid
// reaches, and a grid pixel's colour depends only on its position and the settings; so each
// frame is the outline and the reached pixels, recoloured, without drawing the grid again.
#pragma once

#include <cstdint>
#include <vector>

#include "animation/sweep.h"
#include "core/drawing_surface.h"
#include "core/settings.h"

class RecolouredEgg {
public:
    // Whether the sweep leaves the reached pixels where they are, and pictures of this size
    // are small enough to keep them.
    static bool Fits(const SettingsSweep &sweep, ClientSize size);

    // Draws the egg of these settings on the given number of threads.
    RecolouredEgg(const EggSettingsRecord &settings, ClientSize size, int threads);

    // The picture, one palette index a pixel (black 0, white 1, red 2), for settings that
    // differ from the drawn ones in alpha and the modulus alone.
    void Colour(const EggSettingsRecord &settings, std::vector<uint8_t> &indices) const;

private:
    std::vector<uint8_t> outline_;   // the picture where the grid does not reach
    std::vector<uint32_t> reached_;  // the grid's pixels, as indices into the picture
    std::vector<double> values_;     // and the equation's value at each, before alpha
};
