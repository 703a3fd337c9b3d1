// egg-render's run of one picture: its outputs opened before the render, the render, and each
// output put in place once it is whole.
#pragma once

#include "runner/render_options.h"

// Draws the picture the options ask for (options.frames == 0) and writes its outputs. Returns
// the process's exit code, having reported any failure on stderr in one line.
int RenderPicture(const RenderOptions &options);
