/*
 * Renders a sweep of settings frame by frame into an animated GIF or numbered PNGs, a table on
 * standard output, or pictures and table together. RenderAnimation describes the work in a
 * SweepJob and RenderSweep hands back each frame through callbacks: onDrawn writes a PNG, the
 * other appends to the GIF, prints the table row and shows progress. The GIF grows in a temporary
 * file that takes its final name only after the writer's Finish and then Commit succeed; an
 * earlier return lets the destructor delete it.
 */
#include "tools/animation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "core/grid_engine.h"
#include "tools/frame_names.h"
#include "tools/gif_file.h"
#include "tools/png_file.h"
#include "tools/sweep_render.h"

namespace {

// Returns the exit status, so that a caller can report and leave in one statement.
int Fail(const std::string &message) {
    std::fprintf(stderr, "egg-render: %s\n", message.c_str());
    return 2;
}

// A new file written beside its final name and put in place only once it is whole, so that
// a failure leaves whatever was at the name as it was.
class ReplacingFile {
public:
    explicit ReplacingFile(std::string path) : path_(std::move(path)) {}
    ~ReplacingFile() {
        // An open descriptor here means that Commit never ran, so the partial file is removed.
        if (fd_ >= 0) {
            ::close(fd_);
            ::unlink(temp_.c_str());
        }
    }
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    // Returns an empty string, or the system's reason. After a failure past mkstemp the descriptor
    // stays set, and the destructor cleans up.
    std::string Open() {
        // Beside the final name, the file is on the same file system, which rename needs. mkstemp
        // replaces the six X's in place.
        temp_ = path_ + ".XXXXXX";
        fd_ = mkstemp(temp_.data());
        if (fd_ < 0) {
            return std::strerror(errno);
        }
        // mkstemp makes the file private; give it the permissions a new file would have.
        const mode_t mask = umask(0);
        // The mask can be read only by setting it, so it is put back at once. It belongs to the
        // whole process; RenderAnimation opens the file before it starts the sweep.
        umask(mask);
        // With a mask of 022 this gives 0644.
        if (fchmod(fd_, 0666 & ~mask) != 0) {
            return std::strerror(errno);
        }
        return {};
    }
    int fd() const { return fd_; }

    std::string Commit() {
        const int fd = fd_;
        // Given up first, so that the destructor neither closes the descriptor again nor unlinks
        // the name.
        fd_ = -1;
        // close can report a write that failed late; the rename is then skipped and the old file
        // stays.
        if (::close(fd) != 0 || std::rename(temp_.c_str(), path_.c_str()) != 0) {
            // Saved before unlink can change errno.
            const std::string reason = std::strerror(errno);
            ::unlink(temp_.c_str());
            return reason;
        }
        return {};
    }

private:
    std::string path_;
    std::string temp_;
    int fd_ = -1;
};

// The shortest text that reads back as the same double.
std::string RealText(double value) {
    // The longest shortest-form double takes 24 characters, so 32 are enough. to_chars writes no
    // terminator, hence the end pointer.
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// One line a frame, comma-separated under a header line, as spreadsheets read them.
class StatsTable {
public:
    explicit StatsTable(const SettingsSweep &sweep) : sweep_(sweep) {}

    // Only swept settings get a column. The tests must stay in the same order as those in Print,
    // or values land under the wrong heading. Sweeping alpha alone gives
    // "frame,alpha,cells,red_cells,grid_pixels,red_grid_pixels".
    void PrintHeader() const {
        std::string header = "frame";
        if (sweep_.resolution)
            header += ",resolution";
        if (sweep_.radius)
            header += ",radius";
        if (sweep_.alpha)
            header += ",alpha";
        if (sweep_.modulus)
            header += ",modulus";
        std::printf("%s,cells,red_cells,grid_pixels,red_grid_pixels\n", header.c_str());
    }

    void Print(const SweepFrame &frame) const {
        std::string line = std::to_string(frame.index);
        if (sweep_.resolution)
            line += "," + std::to_string(frame.settings.resolution);
        if (sweep_.radius)
            line += "," + RealText(frame.settings.radius);
        if (sweep_.alpha)
            line += "," + RealText(frame.settings.alpha);
        if (sweep_.modulus)
            line += "," + std::to_string(frame.settings.modulus);
        const GridStats &s = frame.stats;
        std::printf("%s,%" PRIu64 ",%" PRIu64 ",%" PRIu64 ",%" PRIu64 "\n", line.c_str(), s.cells,
                    s.redCells, s.gridPixels, s.redGridPixels);
    }

private:
    // A reference, so the sweep must outlive the table.
    const SettingsSweep &sweep_;
};

// "frames done of N" on a terminal, once the run has taken more than a second.
class FrameProgress {
public:
    explicit FrameProgress(int64_t frames) : frames_(frames), shown_(isatty(STDERR_FILENO)) {}
    ~FrameProgress() {
        // Leaves the line that Done keeps rewriting with its carriage return.
        if (printed_)
            std::fputs("\n", stderr);
    }

    void Done(int64_t frames) {
        if (!shown_ || std::chrono::steady_clock::now() - start_ < std::chrono::seconds(1))
            return;
        std::fprintf(stderr, "\regg-render: frame %" PRId64 " of %" PRId64, frames, frames_);
        printed_ = true;
    }

private:
    const int64_t frames_;
    const bool shown_;
    bool printed_ = false;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Whether the folder that a file of this name goes into can take new files.
std::string CheckFolderOf(const std::string &path) {
    // A bare name such as "a.gif" has an empty parent, which access would refuse, so the current
    // folder stands in.
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty())
        folder = ".";
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return std::strerror(errno);
    return {};
}

}  // namespace

int RenderAnimation(const RenderOptions &options) {
    // With --stats alone there is no default picture: output stays empty, job.images is false and
    // only the table is produced.
    const bool defaultOutput = !options.output && !options.stats;
    const std::string output = defaultOutput ? "egg.gif" : options.output.value_or("");
    const AnimationName kind =
        output.empty() ? AnimationName::kNeither : ClassifyAnimationName(output);

    SweepJob job;
    job.base = options.settings;
    job.sweep = options.sweep;
    job.frames = options.frames;
    job.size = options.size;
    job.threads = options.threads > 0 ? options.threads : DefaultRenderThreads();
    job.plain = options.plain;
    job.counts = options.stats;
    job.images = !output.empty();

    // The file is declared before the writer, so the writer is destroyed first, while its
    // descriptor is still open.
    std::optional<ReplacingFile> gifFile;
    std::optional<GifAnimationWriter> gif;
    std::optional<FrameNamePattern> pattern;
    if (kind == AnimationName::kGif) {
        gifFile.emplace(output);
        // Opened before the sweep, so that a name that cannot be written is reported before any
        // drawing.
        if (const std::string reason = gifFile->Open(); !reason.empty())
            return Fail("cannot write " + output + ": " + reason);
        job.gif = GifAnimationShape{options.size.width, options.size.height, kEggPalette,
                                    options.framesPerSecond.value_or(kDefaultFramesPerSecond)};
        // The job and the writer get the same shape, because the frames the job encodes go into
        // this writer's file.
        gif.emplace(gifFile->fd(), *job.gif);
    } else if (kind == AnimationName::kNumberedPngs) {
        // Used without a test below, so Parse must accept every name that is classified as
        // kNumberedPngs.
        pattern = FrameNamePattern::Parse(output);
        const std::string first = pattern->Name(0);
        if (const std::string reason = CheckFolderOf(first); !reason.empty())
            return Fail("cannot write " + first + ": " + reason);
        // An empty return means success. The lambda refers to locals, which live until RenderSweep
        // has returned.
        job.onDrawn = [&](const SweepFrame &frame, const RasterImage &image) -> std::string {
            const std::string name = pattern->Name(frame.index);
            const std::string reason = WritePngFile(image, name);
            return reason.empty() ? reason : "cannot write " + name + ": " + reason;
        };
    }

    const StatsTable table(options.sweep);
    if (options.stats)
        table.PrintHeader();
    FrameProgress progress(options.frames);
    // Frames are appended as they come, so the order of these calls is the order of the animation
    // and of the table's rows.
    const std::string error = RenderSweep(job, [&](const SweepFrame &frame) -> std::string {
        if (gif) {
            if (const std::string reason = gif->AddEncodedFrame(frame.encoded); !reason.empty())
                return "cannot write " + output + ": " + reason;
        }
        if (options.stats)
            table.Print(frame);
        progress.Done(frame.index + 1);
        return {};
    });
    if (!error.empty())
        return Fail(error);
    if (gif) {
        // Finish must come first: it writes the last buffered bytes to the descriptor that Commit
        // closes.
        std::string reason = gif->Finish();
        if (reason.empty())
            reason = gifFile->Commit();
        if (!reason.empty())
            return Fail("cannot write " + output + ": " + reason);
    }
    // Said only when --stats is absent too, so the line never mixes with the table.
    if (defaultOutput)
        std::printf("egg-render: wrote %s\n", output.c_str());
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return Fail("cannot write to standard output");
    return 0;
}
