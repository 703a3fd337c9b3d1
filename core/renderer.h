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

// Draws one egg with the given settings, which it only reads, computing the grid on the
// given number of threads (0, the default: the CPUs this process may run on). The surface is
// called on this thread only, unless it takes pixels in any order.
void DrawEgg(DrawingSurface &surface, const EggSettingsRecord &settings);
void DrawEgg(DrawingSurface &surface, const EggSettingsRecord &settings, int threads);
// The same with the grid found as walk says: kFull walks every cell even where the fast draw
// would give the same pixels for less.
void DrawEgg(DrawingSurface &surface, const EggSettingsRecord &settings, int threads,
             GridWalk walk);
// The same, abandoned between chunks of the grid once cancel is requested: the grid is then
// partly drawn and the caption stays the busy one.
void DrawEgg(DrawingSurface &surface, const EggSettingsRecord &settings, int threads,
             const Cancellation &cancel);

// The same egg computed one cell at a time, every sine and cosine called as the formulas
// read: the yardstick the fast grid is measured and checked against.
void DrawEggPlain(DrawingSurface &surface, const EggSettingsRecord &settings);
