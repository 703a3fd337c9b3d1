// The egg-render command line that draws the picture of some settings and client size.
#pragma once

#include <string>

#include "core/drawing_surface.h"
#include "core/settings.h"

// "egg-render --resolution 720 --radius 23 --alpha 2.718281828 --modulus 2 --equation sine
// --size 520x460 --output egg.png" for the defaults on a 520 x 460 client area. Each real is the
// shortest text that egg-render reads back as the same double. `program` is the command's first
// word, egg-render as a console finds it.
std::string EggRenderCommand(const EggSettingsRecord &settings, ClientSize size,
                             const std::string &program = "egg-render");

// The shortest text of a real that egg-render's reading gives back bit for bit: infinities as
// 1e999 and -1e999. A NaN, which no setting can be given, comes out as "nan".
std::string RealArgumentText(double value);
