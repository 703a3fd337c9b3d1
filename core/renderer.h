// The egg renderer: turns the settings into drawing operations on a surface.
#pragma once

#include <cstdint>

#include "core/cancellation.h"
#include "core/cell_formulas.h"
#include "core/drawing_surface.h"
#include "core/grid_engine.h"
#include "core/settings.h"

inline constexpr const char *BUSY_CAPTION = "Don't Bother me. I'm Coloring my Egg !!!";
inline constexpr const char *FINISHED_CAPTION = "***** FINISHED *****";

// Draws one egg with the given settings, which it reads once, and the grid as the
// options say (by default the cheapest way there is, on the CPUs this process may run on). The
// surface is called on this thread only, unless it takes pixels in any order. A draw cancelled
// part way has its grid partly drawn, and the caption stays the busy one.
void DrawEgg(DrawingSurface &surface, const EggSettingsRecord &settings,
             const DrawOptions &options = {});
