#include "runner/picture_writers.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "animation/frame_names.h"
#include "core/egg_palette.h"
#include "formats/gif_file.h"
#include "formats/gif_picture.h"
#include "formats/png_encoder.h"
#include "formats/png_used_colours.h"
#include "runner/report.h"

namespace {

// The frame's rows as the PNG encoder takes them, in the frame's whole palette.
PngRows RowsOf(const PictureFrame &frame) {
    PngRows rows;
    rows.width = frame.width;
    rows.height = frame.height;
    for (const uint32_t colour : frame.palette)
        rows.palette.push_back(0xFF000000u | colour);
    rows.fill = [&frame](int32_t y, uint8_t *row) {
        const uint8_t *from = frame.indices.data() + size_t(y) * size_t(frame.width);
        std::copy(from, from + frame.width, row);
    };
    return rows;
}

// The picture as the PNG of the colours present, in the order they first appear.
class PngWriter : public PictureWriter {
public:
    PngWriter(std::string name, int fd) : name_(std::move(name)), fd_(fd) {}

    ErrorOr<void> Add(const PictureFrame &frame) override {
        return Writing(name_, WritePngRows(WithColoursPresent(RowsOf(frame)), fd_));
    }
    ErrorOr<void> Finish() override { return {}; }

private:
    std::string name_;
    int fd_;
};

// A GIF that loops forever, of one frame for a still picture (in the picture's own palette,
// as the window saves it), or of the frames of an animation, encoded ahead in the egg's palette.
class GifWriter : public PictureWriter {
public:
    GifWriter(std::string name, int fd, std::optional<GifAnimationShape> ahead)
        : name_(std::move(name)), fd_(fd), ahead_(std::move(ahead)) {
        if (ahead_)
            gif_.emplace(fd_, *ahead_);
    }

    ErrorOr<void> Add(const PictureFrame &frame) override {
        if (!gif_)
            return Writing(name_,
                           WriteGif(frame.width, frame.height, frame.palette, frame.indices, fd_));
        return Writing(name_, gif_->AddEncodedFrame(frame.encoded));
    }
    ErrorOr<void> Finish() override {
        if (!gif_)
            return {};  // the still picture's file is whole once added
        return Writing(name_, gif_->Finish());
    }
    std::optional<GifAnimationShape> FramesEncodedAhead() const override { return ahead_; }

private:
    std::string name_;
    int fd_;
    std::optional<GifAnimationShape> ahead_;
    std::optional<GifAnimationWriter> gif_;
};

// One PNG a frame, all of them one output: every frame is written whole before any is put in
// place, and a failure replaces none of the old ones.
class NumberedPngsWriter : public PictureWriter {
public:
    NumberedPngsWriter(FrameNamePattern pattern, OutputSet &files)
        : pattern_(std::move(pattern)), files_(files) {}

    ErrorOr<void> Add(const PictureFrame &frame) override {
        const std::string name = pattern_.Name(frame.index);
        // A named temporary holds no descriptor once written, its data on the way to the disk.
        ErrorOr<OutputFile *> file = files_.Open(name, OutputFile::Temporary::kNamed);
        if (file.is_error())
            return Told(file.error());
        if (ErrorOr<void> written = Writing(name, WritePngRows(RowsOf(frame), file.value()->fd()));
            written.is_error())
            return Told(written.error());
        if (ErrorOr<void> closed = Writing(name, file.value()->Close()); closed.is_error())
            return Told(closed.error());
        return {};
    }
    ErrorOr<void> Finish() override { return {}; }

    Error Told(Error error) const override {
        if (files_.placedAny())
            return error;
        return Error(error.message() + "; no frame was replaced");
    }

private:
    FrameNamePattern pattern_;
    OutputSet &files_;
};

}  // namespace

ErrorOr<PictureOutput> OpenPictureOutput(OutputFormat format, const PictureTarget &target,
                                         OutputSet &files) {
    PictureOutput output;
    if (format == OutputFormat::kNumberedPngs) {
        output.writer =
            std::make_unique<NumberedPngsWriter>(*FrameNamePattern::Parse(target.name), files);
        return output;
    }
    output.file = TRY(files.Open(target.name));
    if (format == OutputFormat::kPng) {
        output.writer = std::make_unique<PngWriter>(target.name, output.file->fd());
        return output;
    }
    std::optional<GifAnimationShape> ahead;
    if (target.frames > 0)
        ahead = GifAnimationShape{target.size.width, target.size.height, kEggPalette,
                                  target.framesPerSecond};
    output.writer = std::make_unique<GifWriter>(target.name, output.file->fd(), ahead);
    return output;
}
