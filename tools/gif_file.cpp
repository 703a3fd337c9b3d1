/*
 * Encodes frames of palette indices as a GIF through giflib. The first AddFrame runs Start, which
 * checks the shape and writes the header; PutFrame then stores the part of each frame that differs
 * from previous_, and Finish ends the file. giflib's output comes back through WriteToWriter into
 * Write, which collects it in buffer_ until Flush sends it to the descriptor. Failures are kept in
 * error_, which AddFrame and Finish test first.
 */
#include "tools/gif_file.h"

#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

constexpr size_t kBufferBytes = size_t(1) << 16;

// giflib knows only a plain function; UserData carries the writer that Start passed to EGifOpen.
int WriteToWriter(GifFileType *gif, const GifByteType *bytes, int length) {
    return static_cast<GifAnimationWriter *>(gif->UserData)->Write(bytes, length);
}

// The part of a frame that differs from the one before, as left, top, width and height.
struct FrameRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// Equal frames give a width of 0. In a 4 by 3 picture that changes at column 1 of row 1 and column
// 2 of row 2, the result is left 1, top 1, width 2, height 2.
FrameRect ChangedRect(const uint8_t *before, const uint8_t *after, int32_t width, int32_t height) {
    const size_t w = size_t(width);
    auto rowDiffers = [&](int32_t y) {
        return std::memcmp(before + size_t(y) * w, after + size_t(y) * w, w) != 0;
    };
    int32_t top = 0;
    while (top < height && !rowDiffers(top))
        ++top;
    if (top == height) {
        return {};
    }
    int32_t bottom = height;
    // Needs no lower bound, because row top is known to differ.
    while (!rowDiffers(bottom - 1))
        --bottom;
    int32_t left = width;
    int32_t right = 0;
    for (int32_t y = top; y < bottom; ++y) {
        const uint8_t *b = before + size_t(y) * w;
        const uint8_t *a = after + size_t(y) * w;
        int32_t x = 0;
        // Looks only left of the best edge so far, since a difference further right cannot move
        // it. The scan from the right does the same.
        while (x < left && a[x] == b[x])
            ++x;
        left = std::min(left, x);
        x = width;
        while (x > right && a[x - 1] == b[x - 1])
            --x;
        right = std::max(right, x);
    }
    return {left, top, right - left, bottom - top};
}

// The fewest bits whose colour table holds count colours; GIF tables have 2 to 256 entries.
int PaletteBits(size_t count) {
    int bits = 1;
    // Three colours need 2 bits, a table of four; one colour still gets 1 bit.
    while ((size_t(1) << bits) < count)
        ++bits;
    return bits;
}

// giflib's words for one of its error codes.
std::string GifReason(int code) {
    // giflib returns null for a code it does not know.
    const char *text = GifErrorString(code);
    return text != nullptr ? text : "cannot encode the GIF";
}

}  // namespace

// Rounds the start and end times, not the length, so errors do not pile up. At 30 frames a second
// the times 0, 3.33, 6.67 and 10 round to 0, 3, 7 and 10, giving delays of 3, 4 and 3.
int FrameDelayCentiseconds(int64_t frame, double framesPerSecond) {
    const long long start = std::llround(100.0 * double(frame) / framesPerSecond);
    const long long end = std::llround(100.0 * double(frame + 1) / framesPerSecond);
    // GIF stores the delay in 16 bits.
    return int(std::clamp(end - start, 0LL, 65535LL));
}

GifAnimationWriter::GifAnimationWriter(int fd, GifAnimationShape shape)
    : fd_(fd), shape_(std::move(shape)) {}

GifAnimationWriter::~GifAnimationWriter() {
    if (gif_ != nullptr) {
        // An unfinished file is abandoned: closing it must not write its trailer.
        fd_ = -1;
        int ignored = 0;
        EGifCloseFile(gif_, &ignored);
    }
}

int GifAnimationWriter::Write(const uint8_t *bytes, int length) {
    // The destructor has given up the file: the bytes are dropped, but reported as written so that
    // giflib can finish closing.
    if (fd_ < 0) {
        return length;
    }
    buffer_.insert(buffer_.end(), bytes, bytes + length);
    if (buffer_.size() >= kBufferBytes && !Flush().empty()) {
        // A count below length tells giflib that the write failed; Fail later finds the real
        // reason in writeErrno_.
        return 0;
    }
    return length;
}

std::string GifAnimationWriter::Flush() {
    size_t done = 0;
    while (done < buffer_.size()) {
        // write may take only part of the data, so the loop goes on from what was accepted.
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A return of 0 sets no errno, so EIO stands in.
            writeErrno_ = n < 0 ? errno : EIO;
            return std::strerror(writeErrno_);
        }
        done += size_t(n);
    }
    buffer_.clear();
    return {};
}

std::string GifAnimationWriter::Fail(std::string reason) {
    // The system's reason replaces giflib's, which says only that a write failed.
    if (writeErrno_ != 0) {
        reason = std::strerror(writeErrno_);
    }
    error_ = reason.empty() ? "cannot encode the GIF" : std::move(reason);
    return error_;
}

std::string GifAnimationWriter::Start() {
    // The negated comparison also refuses a frame rate that is not a number.
    if (shape_.width < 1 || shape_.height < 1 || shape_.width > 65535 || shape_.height > 65535 ||
        shape_.palette.empty() || shape_.palette.size() > 256 || !(shape_.framesPerSecond > 0.0)) {
        return Fail("a GIF cannot hold this picture");
    }
    int error = 0;
    gif_ = EGifOpen(this, WriteToWriter, &error);
    if (gif_ == nullptr) {
        return Fail(GifReason(error));
    }
    // The extensions below need GIF89a. This must precede the screen descriptor, which is written
    // together with the version.
    EGifSetGifVersion(gif_, true);

    const int bits = PaletteBits(shape_.palette.size());
    // giflib accepts only tables whose size is a power of two, so unused entries are filled with
    // black.
    std::vector<GifColorType> colours(size_t(1) << bits, GifColorType{0, 0, 0});
    for (size_t i = 0; i < shape_.palette.size(); ++i) {
        const uint32_t c = shape_.palette[i];
        // Each cast keeps the low 8 bits: 0xFF8000 becomes 255, 128, 0.
        colours[i] = {GifByteType(c >> 16), GifByteType(c >> 8), GifByteType(c)};
    }
    ColorMapObject *map = GifMakeMapObject(int(colours.size()), colours.data());
    if (map == nullptr) {
        return Fail(GifReason(D_GIF_ERR_NOT_ENOUGH_MEM));
    }
    const int put = EGifPutScreenDesc(gif_, shape_.width, shape_.height, bits, 0, map);
    // giflib has made its own copy, so the map is freed before the result is tested, on success
    // and failure alike.
    GifFreeMapObject(map);
    if (put == GIF_ERROR) {
        return Fail(GifReason(gif_->Error));
    }

    // The application extension by which viewers loop an animation; 0 repeats forever.
    static const GifByteType kLoopApplication[] = {'N', 'E', 'T', 'S', 'C', 'A',
                                                   'P', 'E', '2', '.', '0'};
    static const GifByteType kLoopForever[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, sizeof kLoopApplication, kLoopApplication) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, sizeof kLoopForever, kLoopForever) == GIF_ERROR ||
        EGifPutExtensionTrailer(gif_) == GIF_ERROR) {
        return Fail(GifReason(gif_->Error));
    }
    // Gives AddFrame the size to check against. The zeros are never compared, since the first
    // frame is stored whole.
    previous_.assign(size_t(shape_.width) * size_t(shape_.height), 0);
    return {};
}

std::string GifAnimationWriter::AddFrame(std::span<const uint8_t> indices) {
    if (!error_.empty()) {
        return error_;
    }
    if (gif_ == nullptr) {
        if (std::string reason = Start(); !reason.empty()) {
            return reason;
        }
    }
    // Must follow Start, which sizes previous_.
    if (indices.size() != previous_.size()) {
        return Fail("a frame of the wrong size");
    }
    return PutFrame(indices);
}

std::string GifAnimationWriter::PutFrame(std::span<const uint8_t> indices) {
    FrameRect rect{0, 0, shape_.width, shape_.height};
    if (frames_ > 0) {
        rect = ChangedRect(previous_.data(), indices.data(), shape_.width, shape_.height);
        // An unchanged frame cannot be left out, because it carries its share of the running time.
        if (rect.width == 0) {
            rect = {0, 0, 1, 1};  // a frame holds at least one pixel
        }
    }
    // Each frame is drawn over the one before, which stays where this one leaves it.
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = FrameDelayCentiseconds(frames_, shape_.framesPerSecond);
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const size_t extensionBytes = EGifGCBToExtension(&control, extension);
    // The control block applies to the image that follows it. The null colour map selects the
    // global palette, and without interlacing the rows go from top to bottom.
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, int(extensionBytes), extension) ==
            GIF_ERROR ||
        EGifPutImageDesc(gif_, rect.left, rect.top, rect.width, rect.height, false, nullptr) ==
            GIF_ERROR) {
        return Fail(GifReason(gif_->Error));
    }
    // giflib masks the line it is given in place, so it gets a copy.
    std::vector<GifPixelType> line(size_t(rect.width));
    for (int32_t y = rect.top; y < rect.top + rect.height; ++y) {
        // In a picture 400 wide, row 2 of a rectangle with left 10 starts at index 810.
        const uint8_t *row = indices.data() + size_t(y) * size_t(shape_.width) + rect.left;
        std::copy(row, row + rect.width, line.begin());
        if (EGifPutLine(gif_, line.data(), rect.width) == GIF_ERROR) {
            return Fail(GifReason(gif_->Error));
        }
    }
    // Updated only once the whole frame is encoded, so the next comparison is with what a viewer
    // shows.
    std::copy(indices.begin(), indices.end(), previous_.begin());
    ++frames_;
    return {};
}

std::string GifAnimationWriter::Finish() {
    if (!error_.empty()) {
        return error_;
    }
    // A second Finish after a successful one also ends here, since gif_ is null by then.
    if (gif_ == nullptr || frames_ == 0) {
        return Fail("an animation needs at least one frame");
    }
    int error = 0;
    GifFileType *gif = gif_;
    // Cleared first, because closing frees the structure and the destructor must not close it
    // again.
    gif_ = nullptr;
    if (EGifCloseFile(gif, &error) == GIF_ERROR) {
        return Fail(GifReason(error));
    }
    // Must follow the close, which adds the trailer to the buffer.
    if (std::string reason = Flush(); !reason.empty()) {
        return Fail(reason);
    }
    return {};
}
