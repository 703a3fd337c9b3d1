// Stock drawing objects, system cursors and the program's icons: plain descriptions that window
// classes and drawing contexts refer to by handle. On Windows the objects and cursors are the
// system's own.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win_types.h"

// An icon as the program draws it: square pictures of several sizes, 0xAARRGGBB pixels row by
// row, from which the window system takes the size it shows.
struct IconResource {
    struct Image {
        int32_t side;
        std::vector<uint32_t> pixels;
    };
    std::vector<Image> images;
};

