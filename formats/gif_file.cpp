#include "formats/gif_file.h"

#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

#include "os/descriptor.h"

namespace {

constexpr GifByteType kTrailer = ';';

// The part of a frame that differs from the one before, as left, top, width and height.
struct FrameRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
};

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
    while (!rowDiffers(bottom - 1))
        --bottom;
    int32_t left = width;
    int32_t right = 0;
    for (int32_t y = top; y < bottom; ++y) {
        const uint8_t *b = before + size_t(y) * w;
        const uint8_t *a = after + size_t(y) * w;
        int32_t x = 0;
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
    while ((size_t(1) << bits) < count)
        ++bits;
    return bits;
}

bool CanHold(const GifAnimationShape &shape) {
    return shape.width >= 1 && shape.height >= 1 && shape.width <= 65535 && shape.height <= 65535 &&
           !shape.palette.empty() && shape.palette.size() <= 256 && shape.framesPerSecond > 0.0;
}

// giflib's words for one of its error codes.
std::string GifReason(int code) {
    const char *text = GifErrorString(code);
    return text != nullptr ? text : "cannot encode the GIF";
}

int AppendToBytes(GifFileType *gif, const GifByteType *bytes, int length) {
    auto *out = static_cast<std::vector<uint8_t> *>(gif->UserData);
    out->insert(out->end(), bytes, bytes + length);
    return length;
}

// A GIF built by giflib in memory, up to its logical screen and global colour table. Each
// frame is encoded as a file of its own; the frame's bytes are what lies between that head
// and the trailer, so that encoders on several threads share no state.
class MemoryGif {
public:
    MemoryGif(const GifAnimationShape &shape, std::vector<uint8_t> &bytes) : bytes_(bytes) {
        bytes_.clear();
        int error = 0;
        gif_ = EGifOpen(&bytes_, AppendToBytes, &error);
        if (gif_ == nullptr) {
            error_ = GifReason(error);
            return;
        }
        EGifSetGifVersion(gif_, true);
        const int bits = PaletteBits(shape.palette.size());
        std::vector<GifColorType> colours(size_t(1) << bits, GifColorType{0, 0, 0});
        for (size_t i = 0; i < shape.palette.size(); ++i) {
            const uint32_t c = shape.palette[i];
            colours[i] = {GifByteType(c >> 16), GifByteType(c >> 8), GifByteType(c)};
        }
        ColorMapObject *map = GifMakeMapObject(int(colours.size()), colours.data());
        if (map == nullptr) {
            error_ = GifReason(E_GIF_ERR_NOT_ENOUGH_MEM);
            return;
        }
        const int put = EGifPutScreenDesc(gif_, shape.width, shape.height, bits, 0, map);
        GifFreeMapObject(map);
        Check(put);
        // Signature, logical screen descriptor and the colour table.
        headBytes_ = 6 + 7 + 3 * (size_t(1) << bits);
    }
    ~MemoryGif() {
        if (gif_ != nullptr) {
            int ignored = 0;
            EGifCloseFile(gif_, &ignored);
        }
    }
    MemoryGif(const MemoryGif &) = delete;
    MemoryGif &operator=(const MemoryGif &) = delete;

    GifFileType *gif() const { return gif_; }
    bool ok() const { return error_.empty(); }
    // Records a failure of a giflib call; returns whether the call succeeded.
    bool Check(int result) {
        if (result == GIF_ERROR && error_.empty()) {
            error_ = GifReason(gif_->Error);
        }
        return ok();
    }

    // Closes the file and keeps its bytes up to the trailer, with or without the head.
    ErrorOr<void> Close(bool keepHead) {
        int error = 0;
        GifFileType *gif = std::exchange(gif_, nullptr);
        if (gif != nullptr && EGifCloseFile(gif, &error) == GIF_ERROR && error_.empty()) {
            error_ = GifReason(error);
        }
        if (!error_.empty()) {
            return Error(error_);
        }
        if (bytes_.size() < headBytes_ + 1 || bytes_.back() != kTrailer) {
            return Error("giflib wrote an unexpected file");
        }
        bytes_.pop_back();
        if (!keepHead) {
            bytes_.erase(bytes_.begin(), bytes_.begin() + ptrdiff_t(headBytes_));
        }
        return {};
    }

private:
    std::vector<uint8_t> &bytes_;
    GifFileType *gif_ = nullptr;
    size_t headBytes_ = 0;
    std::string error_;
};

// The head of the animation: signature, screen, colour table, and the application extension
// by which viewers loop it; a repeat count of 0 is forever.
ErrorOr<void> EncodeHead(const GifAnimationShape &shape, std::vector<uint8_t> &bytes) {
    static const GifByteType kLoopApplication[] = {'N', 'E', 'T', 'S', 'C', 'A',
                                                   'P', 'E', '2', '.', '0'};
    static const GifByteType kLoopForever[] = {1, 0, 0};
    MemoryGif file(shape, bytes);
    file.ok() && file.Check(EGifPutExtensionLeader(file.gif(), APPLICATION_EXT_FUNC_CODE)) &&
        file.Check(EGifPutExtensionBlock(file.gif(), sizeof kLoopApplication, kLoopApplication)) &&
        file.Check(EGifPutExtensionBlock(file.gif(), sizeof kLoopForever, kLoopForever)) &&
        file.Check(EGifPutExtensionTrailer(file.gif()));
    return file.Close(true);
}

}  // namespace

int FrameDelayCentiseconds(int64_t frame, double framesPerSecond) {
    const long long start = std::llround(100.0 * double(frame) / framesPerSecond);
    const long long end = std::llround(100.0 * double(frame + 1) / framesPerSecond);
    return int(std::clamp(end - start, 0LL, 65535LL));
}

ErrorOr<void> EncodeGifFrame(const GifAnimationShape &shape, int64_t frame,
                             std::span<const uint8_t> previous, std::span<const uint8_t> indices,
                             std::vector<uint8_t> &bytes) {
    const size_t pixels = size_t(shape.width) * size_t(shape.height);
    if (!CanHold(shape)) {
        return Error("a GIF cannot hold this picture");
    }
    if (indices.size() != pixels || (!previous.empty() && previous.size() != pixels)) {
        return Error("a frame of the wrong size");
    }
    FrameRect rect{0, 0, shape.width, shape.height};
    if (!previous.empty()) {
        rect = ChangedRect(previous.data(), indices.data(), shape.width, shape.height);
        if (rect.width == 0) {
            rect = {0, 0, 1, 1};  // a frame holds at least one pixel
        }
    }
    // Each frame is drawn over the one before, which stays where this one leaves it.
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = FrameDelayCentiseconds(frame, shape.framesPerSecond);
    // Within the rectangle, a pixel that stays as it was is stored as the colour table's first
    // unused entry, made transparent: long runs of it compress far better than the picture.
    const bool spareEntry = shape.palette.size() < (size_t(1) << PaletteBits(shape.palette.size()));
    const int transparent =
        !previous.empty() && spareEntry ? int(shape.palette.size()) : NO_TRANSPARENT_COLOR;
    control.TransparentColor = transparent;
    GifByteType extension[4];
    const size_t extensionBytes = EGifGCBToExtension(&control, extension);

    MemoryGif file(shape, bytes);
    if (file.ok() &&
        file.Check(
            EGifPutExtension(file.gif(), GRAPHICS_EXT_FUNC_CODE, int(extensionBytes), extension)) &&
        file.Check(EGifPutImageDesc(file.gif(), rect.left, rect.top, rect.width, rect.height, false,
                                    nullptr))) {
        // giflib masks the line it is given in place, so it gets a copy.
        std::vector<GifPixelType> line(size_t(rect.width));
        for (int32_t y = rect.top; y < rect.top + rect.height; ++y) {
            const size_t start = size_t(y) * size_t(shape.width) + size_t(rect.left);
            const uint8_t *row = indices.data() + start;
            if (transparent != NO_TRANSPARENT_COLOR) {
                const uint8_t *was = previous.data() + start;
                for (int32_t x = 0; x < rect.width; ++x)
                    line[size_t(x)] = row[x] == was[x] ? GifPixelType(transparent) : row[x];
            } else {
                std::copy(row, row + rect.width, line.begin());
            }
            if (!file.Check(EGifPutLine(file.gif(), line.data(), rect.width))) {
                break;
            }
        }
    }
    return file.Close(false);
}

GifAnimationWriter::GifAnimationWriter(int fd, GifAnimationShape shape)
    : fd_(fd), shape_(std::move(shape)) {}

ErrorOr<void> GifAnimationWriter::Keep(ErrorOr<void> result) {
    if (result.is_error())
        error_ = result.error();
    return result;
}

ErrorOr<void> GifAnimationWriter::Put(std::span<const uint8_t> bytes) {
    return Keep(WriteAll(fd_, bytes));
}

ErrorOr<void> GifAnimationWriter::AddFrame(std::span<const uint8_t> indices) {
    if (error_)
        return *error_;
    TRY(Keep(EncodeGifFrame(shape_, frames_, previous_, indices, encoded_)));
    previous_.assign(indices.begin(), indices.end());
    return AddEncodedFrame(encoded_);
}

ErrorOr<void> GifAnimationWriter::AddEncodedFrame(std::span<const uint8_t> bytes) {
    if (error_)
        return *error_;
    if (frames_ == 0) {
        std::vector<uint8_t> head;
        TRY(Keep(EncodeHead(shape_, head)));
        TRY(Put(head));
    }
    ++frames_;
    return Put(bytes);
}

ErrorOr<void> GifAnimationWriter::Finish() {
    if (error_)
        return *error_;
    if (frames_ == 0)
        return Keep(Error("an animation needs at least one frame"));
    const uint8_t trailer[] = {kTrailer};
    return Put(trailer);
}
