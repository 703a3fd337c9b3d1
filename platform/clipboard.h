// The desktop's clipboard: a picture or a text put there for other programs to paste.
#pragma once

#include <string>

#include "core/raster.h"

// Each replaces what the clipboard held. The picture is offered as an image (PNG among its
// forms); the text as UTF-8 plain text.
void CopyPictureToClipboard(const RasterImage &picture);
void CopyTextToClipboard(const std::string &text);
