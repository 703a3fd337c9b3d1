// Writes an animated GIF a frame at a time to an open file: one global palette, looping
// forever, and each frame after the first stored as only the rectangle that changed.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct GifFileType;

struct GifAnimationShape {
    int32_t width = 0;              // 1 to 65535
    int32_t height = 0;             // 1 to 65535
    std::vector<uint32_t> palette;  // 0xRRGGBB colours, 1 to 256 of them
    double framesPerSecond = 25.0;  // greater than 0
};

// The display time of frame i in hundredths of a second, the unit GIF stores. The times add
// up to the nearest hundredth of the true running time, so the rate holds on average.
int FrameDelayCentiseconds(int64_t frame, double framesPerSecond);

class GifAnimationWriter {
public:
    // Writes to fd, which the caller opened and closes; nothing is written before AddFrame.
    GifAnimationWriter(int fd, GifAnimationShape shape);
    ~GifAnimationWriter();
    GifAnimationWriter(const GifAnimationWriter &) = delete;
    GifAnimationWriter &operator=(const GifAnimationWriter &) = delete;

    // Appends a frame of width x height palette indices, row by row. Returns an empty string,
    // or what went wrong; after a failure every later call fails with the same reason.
    std::string AddFrame(std::span<const uint8_t> indices);
    // Ends the file and writes out what is buffered. Returns an empty string or the reason.
    std::string Finish();

    // giflib's output callback; public only so that the callback can reach it.
    int Write(const uint8_t *bytes, int length);

private:
    std::string Start();
    std::string PutFrame(std::span<const uint8_t> indices);
    std::string Flush();
    std::string Fail(std::string reason);

    int fd_;
    GifAnimationShape shape_;
    GifFileType *gif_ = nullptr;
    int64_t frames_ = 0;
    std::vector<uint8_t> previous_;  // the frame a viewer shows now
    std::vector<uint8_t> buffer_;    // bytes on their way to fd
    std::string error_;
    int writeErrno_ = 0;
};
