// What every writer of a picture file format provides, for a still picture (one frame) and an
// animation alike: frames in, one after another, then the end of the output.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "base/error_or.h"
#include "formats/gif_file.h"

// A frame as the writers take it.
struct PictureFrame {
    int64_t index = 0;  // from 0
    int32_t width = 0;
    int32_t height = 0;
    std::span<const uint8_t> indices;   // width x height palette indices, row by row
    std::span<const uint32_t> palette;  // the 0xRRGGBB colours the indices stand for
    std::span<const uint8_t> encoded;   // the frame already encoded, where FramesEncodedAhead
};

class PictureWriter {
public:
    virtual ~PictureWriter() = default;

    // Writes the next frame. The errors here and below are one line that names the file and
    // the fault.
    virtual ErrorOr<void> Add(const PictureFrame &frame) = 0;
    // Ends the output once its frames are in.
    virtual ErrorOr<void> Finish() = 0;

    // The shape of an animated GIF whose frames are to be encoded ahead, on the threads that
    // draw them, and handed over as PictureFrame::encoded; nothing for other writers.
    virtual std::optional<GifAnimationShape> FramesEncodedAhead() const { return std::nullopt; }
    // A failure of the run as this output tells it: one of many files says what became of
    // the old ones.
    virtual Error Told(Error error) const { return error; }
};
