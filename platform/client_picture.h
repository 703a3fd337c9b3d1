// The picture a frame window's client area owns, as pixels: what saving or copying the window's
// picture takes, rather than a grab of the screen.
#pragma once

#include <array>
#include <optional>

#include "core/raster.h"
#include "platform/win_types.h"

class CWnd;

// The client area's picture at its present size, with every erase still due applied; a 0 x 0
// image when the window has no client area.
RasterImage GetClientPicture(CWnd &window);

// A client area's own picture given a new size (negative sides are 0): nullopt where the size
// stays. Otherwise picture and pixels have the new size, black, with what fits of the old
// picture where keep, and the old picture comes back, for the contexts still drawing on it.
std::optional<RasterImage> ResizePicture(RasterImage &picture, PixelBuffer &pixels, int32_t width,
                                         int32_t height, bool keep);

// What a resize from the old pixels to this size uncovers, for a client area that kept what
// fits: the strip at the right and the one below, either empty where it did not grow that way.
std::array<RECT, 2> UncoveredStrips(const PixelBuffer &old, int32_t width, int32_t height);
