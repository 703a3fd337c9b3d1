// The writer of each output format, behind the one interface that still pictures and
// animations share, opened onto the run's files.
#pragma once

#include <memory>
#include <string>

#include "base/error_or.h"
#include "core/drawing_surface.h"
#include "files/output_set.h"
#include "formats/picture_writer.h"
#include "runner/output_formats.h"

// Where a writer writes: its name as given, the picture's size, and for an animation the
// number of frames and their rate.
struct PictureTarget {
    std::string name;
    ClientSize size;
    int64_t frames = 0;  // 0 for a still picture
    double framesPerSecond = 0.0;
};

struct PictureOutput {
    std::unique_ptr<PictureWriter> writer;
    OutputFile *file = nullptr;  // the one file it writes, where it writes one
};

// Opens the writer of the format onto its file in files, before the render, so that a bad name
// fails at once; a numbered output opens its files one a frame. The error is one line that
// names the fault.
ErrorOr<PictureOutput> OpenPictureOutput(OutputFormat format, const PictureTarget &target,
                                         OutputSet &files);
