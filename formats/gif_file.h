// Writes an animated GIF to an open file: one global palette, looping forever, and each frame
// after the first stored as only the rectangle that changed. Frames may be encoded on several
// threads at once and written in order as they come.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error_or.h"

struct GifAnimationShape {
    int32_t width = 0;              // 1 to 65535
    int32_t height = 0;             // 1 to 65535
    std::vector<uint32_t> palette;  // 0xRRGGBB colours, 1 to 256 of them
    double framesPerSecond = 25.0;  // greater than 0
};

// The display time of frame i in hundredths of a second, the unit GIF stores. The times add
// up to the nearest hundredth of the true running time, so the rate holds on average.
int FrameDelayCentiseconds(int64_t frame, double framesPerSecond);

// Encodes frame number frame, width x height palette indices row by row, as the bytes the
// file holds for it. previous is the frame before (empty for the first), against which only
// the changed rectangle is stored. Safe to call on several threads at once; the error says
// what went wrong.
ErrorOr<void> EncodeGifFrame(const GifAnimationShape &shape, int64_t frame,
                             std::span<const uint8_t> previous, std::span<const uint8_t> indices,
                             std::vector<uint8_t> &bytes);

class GifAnimationWriter {
public:
    // Writes to fd, which the caller opened and closes; nothing is written before a frame.
    GifAnimationWriter(int fd, GifAnimationShape shape);

    const GifAnimationShape &shape() const { return shape_; }

    // Encodes and appends the next frame. After a failure every later call fails with the
    // same reason.
    ErrorOr<void> AddFrame(std::span<const uint8_t> indices);
    // Appends the next frame as EncodeGifFrame gave it.
    ErrorOr<void> AddEncodedFrame(std::span<const uint8_t> bytes);
    // Ends the file.
    ErrorOr<void> Finish();

private:
    ErrorOr<void> Put(std::span<const uint8_t> bytes);
    // Remembers a failure, for every later call to give.
    ErrorOr<void> Keep(ErrorOr<void> result);

    int fd_;
    GifAnimationShape shape_;
    int64_t frames_ = 0;
    std::vector<uint8_t> previous_;  // the frame AddFrame stored last
    std::vector<uint8_t> encoded_;
    std::optional<Error> error_;
};
