/*
 * Lets giflib read a whole GIF into memory, then paints its frames one after another onto a canvas
 * of colour indices and keeps a copy of the canvas after each. Along the way it records the
 * palette, delays, disposal modes and stored rectangles as the file gives them. Colours come in
 * only when FramePixels looks the indices up in the palette. Faults are reported as non-fatal test
 * failures, since both functions return values.
 */
#include "tests/support/gif_decode.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The looping extension takes two neighbouring blocks: the application's name, then three bytes of
// data. These are a 1 and a 16-bit repeat count, low byte first, where 0 means without end.
bool IsLoopForever(const ExtensionBlock *blocks, int count) {
    for (int i = 0; i + 1 < count; ++i) {
        const ExtensionBlock &app = blocks[i];
        const ExtensionBlock &data = blocks[i + 1];
        if (app.Function == APPLICATION_EXT_FUNC_CODE && app.ByteCount == 11 &&
            std::memcmp(app.Bytes, "NETSCAPE2.0", 11) == 0 && data.ByteCount == 3 &&
            data.Bytes[0] == 1 && data.Bytes[1] == 0 && data.Bytes[2] == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

Decoded DecodeGif(const std::filesystem::path &path) {
    Decoded result;
    int error = 0;
    GifFileType *gif = DGifOpenFileName(path.c_str(), &error);
    EXPECT_NE(gif, nullptr) << GifErrorString(error);
    if (gif == nullptr)
        return result;
    EXPECT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
    result.width = gif->SWidth;
    result.height = gif->SHeight;
    if (gif->SColorMap != nullptr) {
        result.paletteBits = gif->SColorMap->BitsPerPixel;
        for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
            const GifColorType &c = gif->SColorMap->Colors[i];
            // Packed as 0x00RRGGBB, so red 1, green 2, blue 3 gives 0x010203. FramePixels adds the
            // opaque alpha.
            result.palette.push_back(uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue);
        }
    }
    Frame canvas(size_t(gif->SWidth) * size_t(gif->SHeight), 0);
    for (int f = 0; f < gif->ImageCount; ++f) {
        const SavedImage &image = gif->SavedImages[f];
        // The extension stands ahead of the first image in the file, so giflib keeps it with that
        // image's blocks.
        if (f == 0)
            result.loopsForever = IsLoopForever(image.ExtensionBlocks, image.ExtensionBlockCount);
        GraphicsControlBlock control{};
        EXPECT_EQ(DGifSavedExtensionToGCB(gif, f, &control), GIF_OK);
        result.delays.push_back(control.DelayTime);
        result.disposals.push_back(control.DisposalMode);
        const GifImageDesc &desc = image.ImageDesc;
        result.stored.push_back(desc);
        EXPECT_FALSE(desc.Interlace);
        EXPECT_LE(desc.Left + desc.Width, gif->SWidth);
        EXPECT_LE(desc.Top + desc.Height, gif->SHeight);
        for (int y = 0; y < desc.Height; ++y) {
            for (int x = 0; x < desc.Width; ++x) {
                // The stored rows are as wide as the frame's own rectangle, not the screen.
                const uint8_t index = image.RasterBits[size_t(y) * desc.Width + x];
                // A transparent pixel lets the canvas show what earlier frames left there.
                if (control.TransparentColor != NO_TRANSPARENT_COLOR &&
                    index == control.TransparentColor)
                    continue;
                // On a screen 10 wide, the first pixel of a frame at left 2, top 1 lands at 1 * 10
                // + 2 = 12.
                canvas[size_t(desc.Top + y) * gif->SWidth + desc.Left + x] = index;
            }
        }
        result.shown.push_back(canvas);
    }
    DGifCloseFile(gif, &error);
    return result;
}

std::vector<uint32_t> FramePixels(const Decoded &gif, const Frame &frame) {
    std::vector<uint32_t> pixels(frame.size());
    // The checked lookup throws for an index the palette lacks, such as any index when the file
    // has no global colour map.
    for (size_t i = 0; i < frame.size(); ++i)
        pixels[i] = 0xFF000000u | gif.palette.at(frame[i]);
    return pixels;
}
