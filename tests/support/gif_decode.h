// Reads an animated GIF through giflib's decoder and shows it frame by frame as a viewer
// does, for tests that check what a file holds apart from how it was written.
#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <filesystem>
#include <vector>

using Frame = std::vector<uint8_t>;

// What a viewer shows of a decoded file, and how the file says to show it.
struct Decoded {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> palette;
    int paletteBits = 0;
    bool loopsForever = false;
    std::vector<Frame> shown;          // the full picture after each frame
    std::vector<GifImageDesc> stored;  // the rectangle each frame stores
    std::vector<int> delays;           // hundredths of a second
    std::vector<int> disposals;
};

// Decodes the file at path, composing every frame over the one before; failures are test
// failures.
Decoded DecodeGif(const std::filesystem::path &path);

// A shown frame as 0xFFRRGGBB pixels through the file's palette.
std::vector<uint32_t> FramePixels(const Decoded &gif, const Frame &frame);
