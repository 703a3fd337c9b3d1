// egg-render's default draw against its own --full-walk, byte for byte, where fifteen threads
// take the fast draw, on every instruction set of the CPU: the native program, or, built with
// EGG_RENDER_EXE, egg-render.exe under Wine, whose C runtime has sines of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "core/grid_engine.h"
#include "core/image_surface.h"
#include "core/vector_isa.h"
#include "tests/e2e/process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Generous: a full walk here takes seconds; the bound only ends a hung run.
constexpr auto kRunDeadline = std::chrono::milliseconds(300s);
constexpr int kThreads = 15;

struct IsaCase {
    const char *name;  // as EGG_VECTOR_ISA takes it
    VectorIsa isa;
};
constexpr IsaCase kIsas[] = {
    {"baseline", VectorIsa::kBaseline}, {"avx2", VectorIsa::kAvx2}, {"avx512", VectorIsa::kAvx512}};

struct RenderCase {
    const char *name;
    ClientSize size;
    EggSettingsRecord settings;  // resolution, modulus, radius, alpha, equation
};

// Windows from one pixel to the widest, radii across [-400, 400] and just past the eye, and
// colours of every kind.
const RenderCase kCases[] = {
    {"one_pixel", {1, 1}, {20000, 2, 23.0, 2.718281828, EQUATION_SINE}},
    {"narrow_band", {7, 3}, {30000, 3, 150.002, 2.718281828, EQUATION_SINE}},
    {"rim_in_the_window", {400, 400}, {20000, 0, 23.0, 0.0, EQUATION_SINE}},
    {"odd_squares", {520, 460}, {30001, 1024, -87.5, 1e6, EQUATION_SQUARES}},
    {"band_alpha_1e9", {1280, 729}, {30000, -3, 150.01, 1e9, EQUATION_SINE}},
    {"widest", {1920, 1080}, {45000, 1, 312.7, -2.5, EQUATION_SQUARES}},
};

// Named, not dumped as bytes, in the tests' names.
void PrintTo(const RenderCase &c, std::ostream *os) {
    *os << c.name;
}

std::vector<std::string> Arguments(const RenderCase &c) {
    const EggSettingsRecord &s = c.settings;
    const auto number = [](double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", v);
        return std::string(text);
    };
    return {"--size",       std::to_string(c.size.width) + "x" + std::to_string(c.size.height),
            "--resolution", std::to_string(s.resolution),
            "--modulus",    std::to_string(s.modulus),
            "--radius",     number(s.radius),
            "--alpha",      number(s.alpha),
            "--equation",   s.equation == EQUATION_SINE ? "sine" : "squares",
            "--threads",    std::to_string(kThreads)};
}

std::string Describe(const RunResult &run) {
    return "exit " + std::to_string(run.status.code) + (run.status.exited ? "" : " (signal)") +
           ", stderr: " + run.err;
}

class EggRenderFastDraw : public testing::TestWithParam<RenderCase> {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("egg-render-fast-draw-" + std::to_string(getpid()) + "-" + GetParam().name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The program with the settings, writing the picture to the named file of the test's
    // folder; the picture's bytes.
    std::string Render(std::vector<std::string> args, const std::string &file,
                       const std::vector<EnvChange> &env) {
        const fs::path path = dir_ / file;
#if defined(EGG_RENDER_EXE)
        std::string windows = "Z:" + path.string();
        std::replace(windows.begin(), windows.end(), '/', '\\');
        args.insert(args.end(), {"--output", windows});
        args.insert(args.begin(), {EGG_WINE, EGG_RENDER_EXE});
        std::vector<EnvChange> all = {{"WINEPREFIX", EGG_WINE_PREFIX},
                                      {"WINEDEBUG", "-all"},
                                      {"WINEDLLOVERRIDES", "mscoree,mshtml="},
                                      {"DISPLAY", std::nullopt},
                                      { "WAYLAND_DISPLAY",
                                        std::nullopt }};
        all.insert(all.end(), env.begin(), env.end());
#else
        args.insert(args.end(), {"--output", path.string()});
        args.insert(args.begin(), EGG_RENDER_BINARY);
        const std::vector<EnvChange> &all = env;
#endif
        const RunResult run = RunProcess(args, all, kRunDeadline);
        EXPECT_TRUE(run.status.exited && run.status.code == 0) << Describe(run);
        return ReadWholeFile(path.string());
    }

    fs::path dir_;
};

TEST_P(EggRenderFastDraw, WritesThePictureOfItsFullWalkOnEveryInstructionSet) {
    const RenderCase &c = GetParam();
    ImageSurface probe(c.size.width, c.size.height);
    ASSERT_TRUE(PrefersFastDraw(probe, c.settings,
                                {.walk = GridWalk::kCheapest, .threads = kThreads}, c.size))
        << "egg-render walks every cell here: take a denser grid";
    std::vector<std::string> walk = Arguments(c);
    walk.push_back("--full-walk");
    const std::string walked = Render(walk, "walked.png", {});
    ASSERT_FALSE(walked.empty()) << "no picture from --full-walk";
    for (const IsaCase &isa : kIsas) {
        if (!VectorIsaSupported(isa.isa))
            continue;
        SCOPED_TRACE(isa.name);
        const std::string drawn = Render(Arguments(c), std::string("default-") + isa.name + ".png",
                                         {{"EGG_VECTOR_ISA", isa.name}});
        EXPECT_FALSE(drawn.empty());
        EXPECT_TRUE(drawn == walked) << "the default draw's picture differs from --full-walk's";
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, EggRenderFastDraw, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<RenderCase> &info) {
                             return std::string(info.param.name);
                         });

}  // namespace
