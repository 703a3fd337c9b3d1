/*
 * Draws lines, points and runs of points into 32-bit pixel buffers, clipped to the buffer's size.
 * LineTo, SetPixel and SetPixels are for one thread and grow a dirty rectangle, which
 * TakeDirtyRect hands over and resets. StorePixels is the shared path: it leaves the context
 * unchanged and returns the rectangle it covered. PixelLayer merges those rectangles into an
 * atomic one, so that CopyOnto can search that part alone while threads still store.
 */
#include "core/raster.h"

#include <algorithm>
#include <functional>

#include "core/shared_store.h"
#include "core/vector_isa.h"

void PixelRect::include(int32_t x, int32_t y) {
    // An empty rectangle is replaced, not grown, as its zero sides would otherwise stretch the
    // result to the corner. A first point (5, 7) gives {5, 7, 6, 8}.
    if (empty()) {
        *this = {x, y, x + 1, y + 1};
        return;
    }
    left = std::min(left, x);
    top = std::min(top, y);
    right = std::max(right, x + 1);
    bottom = std::max(bottom, y + 1);
}

void PixelRect::include(const PixelRect &rect) {
    if (rect.empty()) {
        return;
    }
    include(rect.left, rect.top);
    // The far sides are exclusive, so the last pixel inside is one less; including it adds the one
    // back.
    include(rect.right - 1, rect.bottom - 1);
}

namespace {

// Moves a side to value if that is better. A failed exchange reloads seen with the side's present
// value, so the test runs again and a better value from another thread is not overwritten.
template <typename Better>
void Improve(std::atomic<int32_t> &side, int32_t value, Better better) {
    int32_t seen = side.load(std::memory_order_relaxed);
    while (better(value, seen) &&
           !side.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
    }
}

}  // namespace

void SharedPixelRect::include(const PixelRect &rect) {
    if (rect.empty()) {
        return;
    }
    // The sides start at the opposite extremes, so the first rectangle wins all four comparisons
    // and needs no case of its own.
    Improve(left_, rect.left, std::less<>());
    Improve(top_, rect.top, std::less<>());
    Improve(right_, rect.right, std::greater<>());
    Improve(bottom_, rect.bottom, std::greater<>());
}

PixelRect SharedPixelRect::load() const {
    return {left_.load(std::memory_order_relaxed), top_.load(std::memory_order_relaxed),
            right_.load(std::memory_order_relaxed), bottom_.load(std::memory_order_relaxed)};
}

void RasterContext::LineTo(int32_t x, int32_t y) {
    logical_.LineTo(x, y, buffer_.width, buffer_.height, [&](int32_t px, int32_t py) {
        buffer_.at(px, py) = pen_;
        dirty_.include(px, py);
    });
}

void RasterContext::SetPixel(int32_t x, int32_t y, COLORREF colour) {
    int32_t dx, dy;
    if (!logical_.ToDevice(x, y, buffer_.width, buffer_.height, dx, dy)) {
        return;
    }
    buffer_.at(dx, dy) = PixelFromColour(colour);
    dirty_.include(dx, dy);
}

namespace {

// Stores a run known to lie inside the buffer. With AVX-512 the stores become scatters, which
// write lanes that hit one pixel in order, so the last one wins as in the plain loop.
__attribute__((always_inline)) inline void StorePixelsBody(
    Pixel *__restrict base, int64_t offset, int64_t stride, const int32_t *__restrict x,
    const int32_t *__restrict y, const COLORREF *__restrict colour, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        base[offset + y[i] * stride + x[i]] = PixelFromColour(colour[i]);
    }
}

using StoreRun = void (*)(Pixel *, int64_t, int64_t, const int32_t *, const int32_t *,
                          const COLORREF *, size_t);

// Wraps the always-inlined body in a function with its own target attribute, so that the same loop
// is compiled for each instruction set. The baseline passes an empty target.
#define EGG_STORE_PIXELS(name, target)                                              \
    target void name(Pixel *base, int64_t offset, int64_t stride, const int32_t *x, \
                     const int32_t *y, const COLORREF *colour, size_t count) {      \
        StorePixelsBody(base, offset, stride, x, y, colour, count);                 \
    }
EGG_STORE_PIXELS(StorePixelsBaseline, )
#define EGG_WIDER_STORE_PIXELS(isa, target) EGG_STORE_PIXELS(StorePixels##isa, target)
EGG_EACH_WIDER_ISA(EGG_WIDER_STORE_PIXELS)
#undef EGG_WIDER_STORE_PIXELS
#undef EGG_STORE_PIXELS

}  // namespace

void RasterContext::SetPixels(const PixelRun &run) {
    if (run.count == 0) {
        return;
    }
    // The run's bounds first, in a loop that vectorises; when they lie inside the buffer, as
    // they nearly always do, the pixels need no test one by one.
    int32_t minX = run.minX, maxX = run.maxX, minY = run.minY, maxY = run.maxY;
    if (!run.bounded) {
        minX = minY = INT32_MAX;
        maxX = maxY = INT32_MIN;
        for (size_t i = 0; i < run.count; ++i) {
            minX = std::min(minX, run.x[i]);
            maxX = std::max(maxX, run.x[i]);
            minY = std::min(minY, run.y[i]);
            maxY = std::max(maxY, run.y[i]);
        }
    }
    const int32_t originX = logical_.originX(), originY = logical_.originY();
    const int64_t left = int64_t(minX) - originX, right = int64_t(maxX) - originX;
    const int64_t top = int64_t(minY) - originY, bottom = int64_t(maxY) - originY;
    // One point outside sends the whole run through SetPixel, which clips point by point and grows
    // the dirty rectangle itself.
    if (left < 0 || top < 0 || right >= buffer_.width || bottom >= buffer_.height) {
        for (size_t i = 0; i < run.count; ++i) {
            SetPixel(run.x[i], run.y[i], run.colour[i]);
        }
        return;
    }
    // The origin folded into one index, so that a point needs only y * stride + x added. With
    // origin (-50, -40) and stride 100 the offset is 40 * 100 + 50 = 4050, which puts logical (0,
    // 0) on device (50, 40).
    const int64_t offset = -int64_t(originY) * buffer_.stride - originX;
    const StoreRun store = ForActiveIsa<StoreRun>(EGG_ISA_VERSIONS(StorePixels));
    store(buffer_.pixels, offset, buffer_.stride, run.x, run.y, run.colour, run.count);
    dirty_.include(int32_t(left), int32_t(top));
    dirty_.include(int32_t(right), int32_t(bottom));
}

PixelRect RasterContext::StorePixels(const PixelRun &run) const {
    PixelRect set;
    if (logical_.Inside(run, buffer_.width, buffer_.height)) {
        // The run's bounds are inclusive and the rectangle is half-open, hence the + 1. Taking it
        // from the bounds spares the loop below from growing it at each pixel.
        set = {run.minX - logical_.originX(), run.minY - logical_.originY(),
               run.maxX - logical_.originX() + 1, run.maxY - logical_.originY() + 1};
        logical_.ForEachInside(run, buffer_.width, buffer_.height,
                               [this](int32_t x, int32_t y, COLORREF colour) {
                                   StoreShared(buffer_.at(x, y), PixelFromColour(colour));
                               });
        return set;
    }
    logical_.ForEachInside(run, buffer_.width, buffer_.height,
                           [this, &set](int32_t x, int32_t y, COLORREF colour) {
                               StoreShared(buffer_.at(x, y), PixelFromColour(colour));
                               set.include(x, y);
                           });
    return set;
}

RasterContext RasterContext::OnBuffer(PixelBuffer buffer) const {
    RasterContext moved = *this;
    moved.buffer_ = buffer;
    moved.dirty_ = {};
    return moved;
}

// The context points into pixels_, so pixels_ must be declared, and thus built, before context_.
// The layer's stride is its width, whatever the source buffer's stride is.
PixelLayer::PixelLayer(const RasterContext &context)
    : pixels_(size_t(context.buffer().width) * size_t(context.buffer().height), 0),
      context_(context.OnBuffer({pixels_.data(), context.buffer().width, context.buffer().height,
                                 context.buffer().width})) {}

void PixelLayer::StorePixels(const PixelRun &run) {
    set_.include(context_.StorePixels(run));
}

PixelRect PixelLayer::CopyOnto(const PixelBuffer &picture) const {
    const PixelRect rect = set_.load();
    const PixelBuffer &layer = context_.buffer();
    // With nothing stored yet the sides are still INT32_MAX and INT32_MIN, so the loop does not
    // run.
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        for (int32_t x = rect.left; x < rect.right; ++x) {
            // Every pixel stored is opaque, so never 0.
            const Pixel pixel = SharedRef<Pixel>(layer.at(x, y)).load(std::memory_order_relaxed);
            if (pixel != 0) {
                picture.at(x, y) = pixel;
            }
        }
    }
    return rect;
}

PixelRect RasterContext::TakeDirtyRect() {
    const PixelRect taken = dirty_;
    dirty_ = {};
    return taken;
}

void FillBuffer(const PixelBuffer &buffer, Pixel value) {
    for (int32_t y = 0; y < buffer.height; ++y) {
        // Goes row by row, because a stride larger than the width leaves pixels between rows that
        // are outside the view.
        std::fill_n(&buffer.at(0, y), buffer.width, value);
    }
}

// Negative sizes become 0 before the pixel count is computed, which relies on width_ and height_
// being declared ahead of pixels_.
RasterImage::RasterImage(int32_t width, int32_t height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(size_t(width_) * size_t(height_), kPixelBlack) {}
