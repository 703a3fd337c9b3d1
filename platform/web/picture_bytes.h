// A picture as the bytes of a PNG file, for what the page takes as a file: a download, or an
// image on the clipboard.
#pragma once

#include <cstdint>
#include <vector>

#include "base/error_or.h"
#include "core/raster.h"

// The PNG egg-render writes of this picture, by the same writer.
ErrorOr<std::vector<uint8_t>> PictureAsPng(const RasterImage &picture);
