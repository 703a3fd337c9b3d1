// The engine module's C interface: one picture, drawn by the renderer onto an indexed image
// as egg-render's is, and copies of it for the canvas and for a PNG file.
#include "tests/wasm/engine/egg_engine.h"

#include <emscripten.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "core/grid_engine.h"
#include "core/indexed_image_surface.h"
#include "core/renderer.h"
#include "core/shared_store.h"
#include "core/vector_isa.h"
#include "formats/png_file.h"

// The hooks of the module's user, when it has set them on the module object.
EM_JS(void, EggEngineCaption, (const char *text), {
    if (Module["onCaption"])
        Module["onCaption"](UTF8ToString(text));
});
EM_JS(void, EggEngineProgress, (), {
    if (Module["onProgress"])
        Module["onProgress"]();
});

namespace {

// The picture of egg-render, which also tells the module's user of the captions and, now and
// then, of the grid as it grows.
class HookedSurface : public IndexedImageSurface {
public:
    using IndexedImageSurface::IndexedImageSurface;

    void SetCaption(const char *text) override {
        IndexedImageSurface::SetCaption(text);
        EggEngineCaption(text);
    }
    void GridProgress() override {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastProgress_ >= kProgressInterval) {
            lastProgress_ = now;
            EggEngineProgress();
        }
    }

private:
    static constexpr std::chrono::milliseconds kProgressInterval{30};
    std::chrono::steady_clock::time_point lastProgress_ = std::chrono::steady_clock::now();
};

std::unique_ptr<HookedSurface> picture;
std::vector<uint8_t> rgba;
std::vector<uint8_t> png;

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int egg_draw(int32_t width, int32_t height, int32_t resolution, double radius,
                                  double alpha, int32_t modulus, int32_t equation,
                                  int32_t threads) {
    rgba = {};
    png = {};
    picture.reset();
    EggSettingsRecord settings;
    settings.resolution = resolution;
    settings.radius = radius;
    settings.alpha = alpha;
    settings.modulus = modulus;
    settings.equation = equation;
    try {
        picture = std::make_unique<HookedSurface>(std::max(width, 0), std::max(height, 0));
        DrawEgg(*picture, settings, {.threads = std::clamp(threads, 0, egg_default_threads())});
    } catch (const std::exception &) {  // out of memory, above all
        picture.reset();
        return -1;
    }
    return 0;
}

EMSCRIPTEN_KEEPALIVE int32_t egg_picture_width(void) {
    return picture ? picture->image().width() : 0;
}

EMSCRIPTEN_KEEPALIVE int32_t egg_picture_height(void) {
    return picture ? picture->image().height() : 0;
}

EMSCRIPTEN_KEEPALIVE const uint8_t *egg_picture_rgba(void) {
    if (!picture)
        return nullptr;
    const IndexedImage &image = picture->image();
    std::vector<uint32_t> palette;
    for (Pixel pixel : image.Palette()) {
        // 0xFFRRGGBB to the bytes R, G, B, 255 in memory.
        palette.push_back((pixel & 0xFF000000u) | (pixel >> 16 & 0xFFu) | (pixel & 0xFF00u) |
                          (pixel & 0xFFu) << 16);
    }
    palette.resize(256, 0xFF000000u);
    try {
        rgba.resize(size_t(image.width()) * size_t(image.height()) * 4);
    } catch (const std::bad_alloc &) {
        rgba = {};
        return nullptr;
    }
    // During a draw the grid's threads set pixels meanwhile, as they do for the window.
    auto *out = reinterpret_cast<uint32_t *>(rgba.data());
    for (int32_t y = 0; y < image.height(); ++y) {
        uint8_t *row = const_cast<uint8_t *>(image.row(y));
        for (int32_t x = 0; x < image.width(); ++x)
            *out++ = palette[SharedRef<uint8_t>(row[x]).load(std::memory_order_relaxed)];
    }
    return rgba.data();
}

// egg-render's writer needs a file: one in the module's memory, read back whole.
EMSCRIPTEN_KEEPALIVE const uint8_t *egg_png(void) {
    png = {};
    if (!picture)
        return nullptr;
    constexpr const char *kScratch = "/egg-engine-picture.png";
    const int fd = open(kScratch, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    bool whole = !WritePng(picture->image(), fd).is_error();
    struct stat written {};
    if (whole && fstat(fd, &written) == 0 && lseek(fd, 0, SEEK_SET) == 0) {
        try {
            png.resize(size_t(written.st_size));
        } catch (const std::bad_alloc &) {
            whole = false;
        }
        for (size_t done = 0; whole && done < png.size();) {
            const ssize_t got = read(fd, png.data() + done, png.size() - done);
            whole = got > 0;
            done += whole ? size_t(got) : 0;
        }
    } else {
        whole = false;
    }
    close(fd);
    unlink(kScratch);
    if (!whole || png.empty()) {
        png = {};
        return nullptr;
    }
    return png.data();
}

EMSCRIPTEN_KEEPALIVE int32_t egg_png_size(void) {
    return int32_t(png.size());
}

EMSCRIPTEN_KEEPALIVE int32_t egg_default_threads(void) {
#if defined(__EMSCRIPTEN_PTHREADS__)
    return std::max(1, DefaultRenderThreads());
#else
    return 1;
#endif
}

EMSCRIPTEN_KEEPALIVE const char *egg_vector_isa(void) {
    return VectorIsaName(ActiveVectorIsa());
}

}  // extern "C"
