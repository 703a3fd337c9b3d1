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

// What a resize did to a client area's own picture.
struct ResizedPicture {
    // The old picture, for the contexts still drawing on it.
    RasterImage replaced;
    // Whether what fits of it stays: its class asks for no redraw (neither CS_HREDRAW nor
    // CS_VREDRAW). Then only the uncovered strips, at the right and below (either may be
    // empty), need the brush; otherwise all of the picture does.
    bool kept = false;
    std::array<RECT, 2> uncovered{};
};

// A client area's own picture given a new size (negative sides are 0), for a window of this
// class style: nullopt where the size stays. Otherwise picture and pixels have the new size,
// black, with what fits of the old picture where it is kept.
std::optional<ResizedPicture> ResizePicture(RasterImage &picture, PixelBuffer &pixels,
                                            int32_t width, int32_t height, UINT classStyle);
