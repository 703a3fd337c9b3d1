// The file formats egg-render writes, and the one place that decides which of them an output's
// name asks for, for a still picture and for an animation (render/picture_writers.h opens the
// writer of each).
#pragma once

#include <string>

#include "base/error_or.h"

enum class OutputFormat { kPng, kGif, kNumberedPngs };

struct OutputFormatEntry {
    OutputFormat format;
    // The extension that asks for it in a still picture's name, or nullptr.
    const char *stillExtension;
    // How an animation's name asks for it, as messages say, or nullptr.
    const char *animationName;
};

// In the order the messages name them.
inline constexpr OutputFormatEntry kOutputFormats[] = {
    {OutputFormat::kPng, ".png", nullptr},
    {OutputFormat::kGif, ".gif", "NAME.gif"},
    {OutputFormat::kNumberedPngs, nullptr, "a name with one %d field such as egg-%03d.png"},
};

// The format of a still picture's name: its extension's, and PNG for every name that names no
// picture format ("-", no extension, .out); a name of another picture format is refused. The
// error is one line that names the fault.
ErrorOr<OutputFormat> StillFormatOf(const std::string &name);
// The format of an animation's name; the error is one line that names the fault.
ErrorOr<OutputFormat> AnimationFormatOf(const std::string &name);
