#include "animation/sweep_render.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include "animation/recoloured_egg.h"
#include "base/joining_thread.h"
#include "core/indexed_image_surface.h"
#include "core/renderer.h"
#include "core/tee_surface.h"

namespace {

// What the frames drawn side by side may hold at once.
constexpr uint64_t kFrameMemoryBudget = uint64_t(256) << 20;

uint64_t BytesPerFrameInFlight(const SweepJob &job) {
    const uint64_t pixels = uint64_t(job.size.width) * uint64_t(job.size.height);
    uint64_t bytes = 1 << 20;  // the grid's tables and buffers, roughly
    if (job.pictures)
        bytes += 3 * pixels;  // the image, this frame's indices and the one before's
    if (job.gif)
        bytes += pixels;  // the encoded bytes, at most
    if (job.counts)
        bytes += uint64_t(4) << 20;  // the bit planes of the statistics
    return bytes;
}

constexpr const char *kNoMemoryForFrames = "not enough memory for frames of this size";

// One line for what went wrong in drawing or encoding a frame.
std::string ReasonOf(const std::exception &e) {
    if (dynamic_cast<const std::bad_alloc *>(&e) != nullptr)
        return kNoMemoryForFrames;
    if (const auto *system = dynamic_cast<const std::system_error *>(&e))
        return "out of threads: cannot start another (" + system->code().message() + ")";
    return e.what();
}

// A frame in the ring, and how far it has come.
struct Slot {
    int64_t frame = -1;
    bool drawn = false;  // its picture and counts are ready
    bool done = false;   // and its GIF bytes too, or it failed
    SweepFrame content;
    // It failed for want of memory, which left none to say so in content.error.
    bool outOfMemory = false;
};

// The text of a failure, or nothing when making the text runs out of memory itself: a worker's
// handler must not throw, and memory is what most often ran out.
std::optional<std::string> TextOf(const std::exception &e) noexcept {
    try {
        return ReasonOf(e);
    } catch (...) {
        return std::nullopt;
    }
}

void RecordFailure(Slot &slot, const std::exception &e) noexcept {
    if (std::optional<std::string> text = TextOf(e))
        slot.content.error = std::move(*text);
    else
        slot.outOfMemory = true;
}

class SweepPipeline {
public:
    SweepPipeline(const SweepJob &job, SweepThreads threads)
        : job_(job), threads_(threads), ring_(size_t(threads.frames) + 2) {}

    ErrorOr<void> Run(const std::function<ErrorOr<void>(const SweepFrame &)> &deliver) {
        std::vector<JoiningThread> workers;
        // However this ends, the workers stop before they are joined.
        struct StopOnExit {
            SweepPipeline &pipeline;
            ~StopOnExit() { pipeline.Stop({}); }
        } stopOnExit{*this};
        // Where only alpha and the modulus move, the grid is drawn once.
        if (job_.pictures && !job_.counts && !job_.plain && !job_.fullWalk &&
            RecolouredEgg::Fits(job_.sweep, job_.size)) {
            try {
                recoloured_.emplace(job_.base, job_.size, job_.threads);
            } catch (const std::exception &e) {
                return Error(ReasonOf(e));
            }
        }
        for (int i = 0; i < threads_.frames; ++i)
            workers.emplace_back([this] { Work(); });
        for (int64_t frame = 0; frame < job_.frames; ++frame) {
            Slot &slot = SlotOf(frame);
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return stopped_ || (slot.frame == frame && slot.done); });
                if (stopped_)
                    return Error(outOfMemory_ ? std::string(kNoMemoryForFrames) : failure_);
            }
            if (slot.outOfMemory)
                return Error(std::string(kNoMemoryForFrames));
            if (!slot.content.error.empty())
                return Error(slot.content.error);
            TRY(deliver(slot.content));
            std::lock_guard lock(mutex_);
            delivered_ = frame + 1;
            Release();
            changed_.notify_all();
        }
        return {};
    }

private:
    Slot &SlotOf(int64_t frame) { return ring_[size_t(frame % int64_t(ring_.size()))]; }

    // Frees the slots of delivered frames that the next frame's encoder no longer reads.
    void Release() {
        while (released_ < delivered_) {
            const int64_t next = released_ + 1;
            if (job_.gif && next < job_.frames) {
                const Slot &after = SlotOf(next);
                if (after.frame != next || !after.done)
                    return;
            }
            SlotOf(released_) = Slot{};
            ++released_;
        }
    }

    // Ends the run, with the reason when it fails.
    void Stop(std::string failure, bool outOfMemory = false) {
        std::lock_guard lock(mutex_);
        if (!stopped_) {
            failure_ = std::move(failure);
            outOfMemory_ = outOfMemory;
        }
        stopped_ = true;
        changed_.notify_all();
    }

    void Work() {
        try {
            DrawFrames();
        } catch (const std::exception &e) {
            std::optional<std::string> text = TextOf(e);
            Stop(text ? std::move(*text) : std::string(), !text);
        }
    }

    void DrawFrames() {
        std::optional<IndexedImageSurface> image;
        if (job_.pictures && !recoloured_)
            image.emplace(job_.size.width, job_.size.height);
        for (;;) {
            int64_t frame = 0;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] {
                    return stopped_ || next_ >= job_.frames ||
                           next_ < released_ + int64_t(ring_.size());
                });
                if (stopped_ || next_ >= job_.frames)
                    return;
                frame = next_++;
                SlotOf(frame).frame = frame;
            }
            Slot &slot = SlotOf(frame);
            slot.content.index = frame;
            try {
                Draw(frame, image ? &*image : nullptr, slot.content);
            } catch (const std::exception &e) {
                RecordFailure(slot, e);
            }
            if (job_.gif)
                Encode(frame, slot);
            std::lock_guard lock(mutex_);
            slot.drawn = true;
            slot.done = true;
            changed_.notify_all();
        }
    }

    void Draw(int64_t frame, IndexedImageSurface *image, SweepFrame &out) {
        out.settings = job_.sweep.Frame(job_.base, frame, job_.frames);
        if (recoloured_) {
            recoloured_->Colour(out.settings, out.indices);
            return;
        }
        // One surface is drawn on directly; a tee would count every pixel for nothing.
        TeeSurface tee;
        std::optional<StatsSurface> stats;
        DrawingSurface *surface = image;
        if (job_.counts) {
            if (image != nullptr)
                tee.Add(image);
            tee.Add(&stats.emplace());
            surface = &tee;
        }
        if (surface == nullptr)
            return;
        const GridWalk walk = job_.plain      ? GridWalk::kPlain
                              : job_.fullWalk ? GridWalk::kFull
                                              : GridWalk::kCheapest;
        DrawEgg(*surface, out.settings, {.walk = walk, .threads = threads_.perFrame});
        if (stats)
            out.stats = stats->Totals();
        if (image != nullptr)
            out.indices = IndicesOf(image->image());
    }

    // Encodes a frame against the one before, once that one is drawn.
    void Encode(int64_t frame, Slot &slot) {
        const Slot *before = nullptr;
        {
            std::unique_lock lock(mutex_);
            slot.drawn = true;
            changed_.notify_all();
            if (frame > 0) {
                before = &SlotOf(frame - 1);
                changed_.wait(lock, [&] { return stopped_ || before->drawn; });
                if (stopped_)
                    return;
            }
        }
        SweepFrame &out = slot.content;
        if (!out.error.empty() || slot.outOfMemory)
            return;
        try {
            const std::span<const uint8_t> previous =
                before != nullptr ? std::span<const uint8_t>(before->content.indices)
                                  : std::span<const uint8_t>();
            ErrorOr<void> encoded =
                EncodeGifFrame(*job_.gif, frame, previous, out.indices, out.encoded);
            if (encoded.is_error())
                out.error = encoded.error().message();
        } catch (const std::exception &e) {
            RecordFailure(slot, e);
        }
    }

    const SweepJob &job_;
    const SweepThreads threads_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Slot> ring_;
    int64_t next_ = 0;       // the next frame to draw
    int64_t delivered_ = 0;  // frames handed over
    int64_t released_ = 0;   // frames whose slots are free again
    bool stopped_ = false;
    std::string failure_;       // why the workers stopped, when one failed
    bool outOfMemory_ = false;  // or that they stopped for want of memory
    std::optional<RecolouredEgg> recoloured_;
};

}  // namespace

SweepThreads PlanSweepThreads(const SweepJob &job) {
    const int threads = std::max(job.threads, 1);
    const uint64_t fit = std::max<uint64_t>(1, kFrameMemoryBudget / BytesPerFrameInFlight(job));
    const int64_t sideBySide =
        std::min({int64_t(threads), std::max<int64_t>(job.frames, 1), int64_t(fit)});
    return {int(sideBySide), std::max(1, threads / int(sideBySide))};
}

ErrorOr<void> RenderSweep(const SweepJob &job,
                          const std::function<ErrorOr<void>(const SweepFrame &)> &deliver) {
    SweepPipeline pipeline(job, PlanSweepThreads(job));
    return pipeline.Run(deliver);
}
