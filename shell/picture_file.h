// The files Save writes: a PNG or a GIF, chosen by the name's extension, each the file
// egg-render writes for that name.
#pragma once

#include <string>

#include "base/error_or.h"
#include "core/raster.h"

// The types as the file dialog offers them, and the extension of the first.
inline constexpr const char *kPictureFileFilter = "PNG images (*.png);;GIF images (*.gif)";
inline constexpr const char *kPictureFileSuffix = "png";

// Writes the picture at path in the type its extension names (.png or .gif, in any case), by
// the rule for every output file: whole or not at all. A FIFO that no one reads fails at once,
// for the window not to freeze waiting. A name of another extension, or none, is refused
// before anything is written; the error says which extensions there are.
ErrorOr<void> WritePictureFile(const RasterImage &picture, const std::string &path);
