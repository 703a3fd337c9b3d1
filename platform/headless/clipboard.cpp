// The headless clipboard: what was put there last, for a test to read.
#include "platform/clipboard.h"

#include "platform/headless/system.h"

void CopyPictureToClipboard(const RasterImage &picture) {
    headless::TheClipboard() = {picture, std::nullopt};
}

void CopyTextToClipboard(const std::string &text) {
    headless::TheClipboard() = {std::nullopt, text};
}
