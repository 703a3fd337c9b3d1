// egg-render's animations: the frames of a sweep drawn as one animated GIF, or as one PNG a
// frame, with a line of statistics a frame on request.
#pragma once

#include "runner/render_options.h"

// Draws the animation the options ask for (options.frames > 0) and writes its outputs.
// Returns the process's exit code, having reported any failure on stderr in one line.
int RenderAnimation(const RenderOptions &options);
