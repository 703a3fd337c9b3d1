// egg-render: draws the egg without a window and writes it as a PNG, a trace or statistics.

#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "core/vector_isa.h"
#include "files/output_set.h"
#include "os/arguments.h"
#include "os/console_text.h"
#include "os/descriptor.h"
#include "programs/egg-render/options.h"
#include "runner/animation.h"
#include "runner/picture.h"
#include "runner/report.h"
#include "text/settings_options.h"

namespace {

// The help is cut into pieces so that PrintHelp can put kSettingsUsage and kSettingsHelp in
// between. This piece has no newline at its end because kSettingsUsage follows it directly.
constexpr const char *kUsageStart = "usage: egg-render ";
// The text holds a literal %03d, as kHelpNotes does, so it must reach printf as an argument and
// never as the format.
constexpr const char *kUsageRest =
    "\n"
    "                  [--size WxH] [--output FILE.png|FILE.gif|-] [--trace FILE|-] [--stats]\n"
    "                  [--threads N] [--full-walk] [--plain] [-h|--help] [--version]\n"
    "       egg-render --frames N [--fps F] [the options above, with --resolution, --radius,\n"
    "                  --alpha and --modulus as FROM:TO] [--output FILE.gif|NAME%03d.png]\n";

constexpr const char *kHelpIntro = "Draws Orbelin's egg without a window.\n\n";
constexpr const char *kHelpRest =
    "  --size WxH       client size in pixels (default 400x400, at most 16384 each way)\n"
    "  --output FILE|-  write the picture as a PNG ('-' is stdout, when it is not a terminal),\n"
    "                   or as a GIF for a name ending in .gif; names of other picture\n"
    "                   formats are refused\n"
    "  --trace FILE|-   write every drawing operation, one a line ('-' is stdout)\n"
    "  --stats          print cells, red_cells, grid_pixels and red_grid_pixels\n"
    "  --threads N      compute on N threads (default: all cores)\n"
    "  --full-walk      visit every grid cell, even where the pixels they land on can be\n"
    "                   found without (slow at high resolutions; for comparison)\n"
    "  --plain          compute cell by cell as the formulas read, on one thread (slowest;\n"
    "                   for comparison)\n"
    "\n"
    "  --frames N       draw an animation of N frames; each of --resolution, --radius,\n"
    "                   --alpha and --modulus may then be FROM:TO, moving evenly from\n"
    "                   FROM in the first frame to TO in the last\n"
    "  --fps F          frames a second of the animated GIF (default 25, at most 50)\n";
constexpr const char *kHelpNotes =
    "\n"
    "With no --output, --trace or --stats the picture goes to egg.png. A file is replaced\n"
    "only once it is written whole; devices, FIFOs and standard output are written in place.\n"
    "With --frames, a name ending in .gif gives an animated GIF that loops forever, a name\n"
    "with one %d field (such as egg-%03d.png) one PNG a frame numbered from 0, and --stats\n"
    "one line a frame of comma-separated values; the animation goes to egg.gif by default.\n";

int FailWithHint(const std::string &message) {
    // The message may quote what the user typed, so it goes in through %s, where a percent sign in
    // it is printed and not read as a conversion.
    PrintText(stderr, "egg-render: %s\nTry 'egg-render --help'.\n", OneLine(message).c_str());
    return 2;
}

// EGG_VECTOR_ISA=baseline|avx2|avx512 makes the fast paths use that instruction set, so that
// a test can hold each against the others on one machine.
ErrorOr<void> ChooseVectorIsa() {
    const char *chosen = std::getenv("EGG_VECTOR_ISA");
    // An empty value counts as unset: nothing is overridden and the run goes on.
    if (chosen == nullptr || *chosen == '\0')
        return {};
    const std::string_view name = chosen;
    // Names match exactly, so "AVX2" gives no value. The explicit std::optional is needed because
    // kAvx512 and std::nullopt alone have no common type for the conditional.
    const std::optional<VectorIsa> isa = name == "baseline" ? VectorIsa::kBaseline
                                         : name == "avx2"   ? VectorIsa::kAvx2
                                         : name == "avx512" ? std::optional(VectorIsa::kAvx512)
                                                            : std::nullopt;
    if (!isa)
        return Error("EGG_VECTOR_ISA must be baseline, avx2 or avx512, not '" + std::string(name) +
                     "'");
    // This check has to come before the override, which would otherwise send the fast paths into
    // instructions that the processor cannot run.
    if (!VectorIsaSupported(*isa))
        return Error("this processor lacks the instructions of EGG_VECTOR_ISA=" +
                     std::string(name));
    OverrideVectorIsa(*isa);
    return {};
}

void PrintHelp() {
    std::printf("%s%s%s%s%s", kUsageStart, kSettingsUsage, kUsageRest, kHelpIntro, kSettingsHelp);
    std::printf("%s%s%s", kHelpRest, kHelpAndVersionHelp, kHelpNotes);
}

// Every step returns the exit code for main. The environment is checked before help is printed, so
// EGG_VECTOR_ISA=sse ends even a --help run with code 2.
int Main(int argc, char **argv) {
    RenderOptions options;
    if (ErrorOr<void> parsed = ParseRenderOptions(ProgramArguments(argc, argv), options);
        parsed.is_error())
        return FailWithHint(parsed.error().message());
    if (ErrorOr<void> chosen = ChooseVectorIsa(); chosen.is_error())
        return FailWithHint(chosen.error().message());
    if (options.help || options.version) {
        if (options.help)
            PrintHelp();
        else
            std::puts("egg-render " EGG_VERSION);
        // Standard output may be buffered, so a failed write, to a full disk for instance, can
        // show only at the flush. Without this step the run would return 0 for help that was never
        // delivered.
        if (ErrorOr<void> flushed = FlushStandardOutput(); flushed.is_error())
            return FailRun(CannotWrite("standard output", flushed.error()));
        return 0;
    }
    // The count stays 0 unless --frames is given, and that option refuses anything below 1, so 0
    // stands for a still picture.
    if (options.frames > 0)
        return RenderAnimation(options);
    return RenderPicture(options);
}

void ReportRecovery(const std::string &line) {
    PrintText(stderr, "egg-render: %s\n", OneLine(line).c_str());
}

}  // namespace

// Running out of memory or threads anywhere ends the run here, where the outputs' temporaries
// are gone and the old files untouched, with one line that says what ran out.
int main(int argc, char **argv) {
    // This comes before any file is opened. In a process started with descriptor 1 closed, the
    // next file opened could get that number, and text meant for standard output would land in it.
    HoldClosedStandardDescriptors();
    // Set before Main, so that the report is in place before any output is begun.
    OutputSet::SetRecoveryReport(ReportRecovery);
    try {
        // An exception leaving Main destroys its locals on the way out, so the handlers below run
        // after that clean-up.
        return Main(argc, argv);
    } catch (const std::bad_alloc &) {
        return FailRun("out of memory");
    } catch (const std::length_error &) {
        // The standard containers throw this when asked to grow past their largest possible size,
        // which to the user is the same shortage as a failed allocation.
        return FailRun("out of memory");
    } catch (const std::system_error &e) {
        // This is the code std::thread throws with when the system cannot start one more thread.
        // Any other system error is reported in its own words.
        if (e.code() == std::errc::resource_unavailable_try_again)
            return FailRun("out of threads: cannot start another (" + e.code().message() + ")");
        return FailRun(e.what());
    }
}
