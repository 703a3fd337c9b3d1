// The picture a frame window's client area owns, as pixels: what saving or copying the window's
// picture takes, rather than a grab of the screen.
#pragma once

#include "core/raster.h"

class CWnd;

// The client area's picture at its present size, with every erase still due applied; a 0 x 0
// image when the window has no client area.
RasterImage GetClientPicture(CWnd &window);
