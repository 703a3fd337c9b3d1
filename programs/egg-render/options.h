// The command line of egg-render: its option table and the checks that the options fit together.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/error_or.h"
#include "runner/render_options.h"

// Fills options from argv and checks that they fit together; the error is one line that names
// the fault. With none of --output, --trace and --stats, output is egg.png,
// or egg.gif for an animation.
// --help (or -h) anywhere wins over every fault; it and --version stop the checks.
ErrorOr<void> ParseRenderOptions(const std::vector<std::string> &arguments, RenderOptions &options);

// "WxH" with each side from 0 to kMaxRenderSide; false on any other text.
bool ParseSizeArgument(const std::string &text, ClientSize &size);
