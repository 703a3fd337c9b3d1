// egg-render.exe under Wine against the native egg-render: the same pictures, traces,
// statistics and animations byte for byte on every instruction set, the same faults, and a
// file on a Windows path replaced whole, also when Ctrl+C interrupts the run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "core/vector_isa.h"
#include "tests/e2e/process.h"
#include "tests/e2e/terminal_run.h"
#include "tests/e2e/windows/exe_run.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Generous: a run takes well under a second; the bound only ends a hung Wine.
constexpr auto kRunDeadline = std::chrono::milliseconds(120s);

struct IsaCase {
    const char *name;  // as EGG_VECTOR_ISA takes it
    VectorIsa isa;
};
constexpr IsaCase kIsas[] = {
    {"baseline", VectorIsa::kBaseline}, {"avx2", VectorIsa::kAvx2}, {"avx512", VectorIsa::kAvx512}};

// A Linux path as Windows programs under Wine name it, on the drive that holds the root.
std::string WindowsPath(const fs::path &path) {
    std::string windows = "Z:" + path.string();
    std::replace(windows.begin(), windows.end(), '/', '\\');
    return windows;
}

std::string ReadFile(const fs::path &path) {
    return ReadWholeFile(path.string());
}

std::vector<std::string> Names(const fs::path &folder) {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class EggRenderExe : public ExeFolderTest {
protected:
    EggRenderExe() : ExeFolderTest("egg-render-exe-") {}
    void SetUp() override {
        ExeFolderTest::SetUp();
        fs::create_directories(dir_ / "native");
        fs::create_directories(dir_ / "windows");
    }

    // The native program with the arguments; {folder} in one stands for the run's folder.
    RunResult Native(std::vector<std::string> args, const std::vector<EnvChange> &env = {}) {
        for (std::string &arg : args)
            Substitute(arg, (dir_ / "native").string() + "/");
        args.insert(args.begin(), EGG_RENDER_BINARY);
        return RunProcess(args, env, kRunDeadline);
    }

    // egg-render.exe under Wine, with Windows paths for {folder}.
    RunResult Windows(std::vector<std::string> args, std::vector<EnvChange> env = {}) {
        for (std::string &arg : args)
            Substitute(arg, WindowsPath(dir_ / "windows") + "\\");
        args.insert(args.begin(), {EGG_WINE, EGG_RENDER_EXE});
        const std::vector<EnvChange> wine = WineEnvironment();
        env.insert(env.end(), wine.begin(), wine.end());
        return RunProcess(args, env, kRunDeadline);
    }

    static void Substitute(std::string &arg, const std::string &folder) {
        const std::string kFolder = "{folder}";
        if (const size_t at = arg.find(kFolder); at != std::string::npos)
            arg.replace(at, kFolder.size(), folder);
    }

    // Runs both with the arguments and expects the same exit, standard output and files.
    void ExpectSameRuns(const std::vector<std::string> &args, const std::vector<EnvChange> &env,
                        const std::vector<std::string> &files) {
        const RunResult native = Native(args, env);
        const RunResult windows = Windows(args, env);
        ASSERT_TRUE(native.status.exited && native.status.code == 0) << Describe(native);
        ASSERT_TRUE(windows.status.exited) << "egg-render.exe under Wine: " << Describe(windows);
        EXPECT_EQ(windows.status.code, 0) << Describe(windows);
        EXPECT_EQ(windows.out, native.out) << "standard output";
        EXPECT_EQ(windows.err, native.err) << "standard error";
        for (const std::string &file : files) {
            const std::string expected = ReadFile(dir_ / "native" / file);
            ASSERT_FALSE(expected.empty()) << file << " from the native run";
            EXPECT_TRUE(ReadFile(dir_ / "windows" / file) == expected)
                << file << " differs from the native program's";
        }
        EXPECT_EQ(Names(dir_ / "windows"), Names(dir_ / "native")) << "the files left behind";
    }
};

// Settings across the picture's range, the largest alpha included, and odd ones.
struct SettingsCase {
    std::vector<std::string> args;
    // A trace holds every operation: tens of megabytes at the default resolution, hundreds
    // past it. The finer grids compare their pictures and statistics.
    bool traced;
    // The counts of a grid this fine take in cells whose value lies within an ulp of a
    // multiple of the modulus: the C runtimes' sines differ by an ulp on a few per cent of the
    // arguments (bench/windows-sine-agreement.sh), and so a handful of the hundreds of millions
    // of cells count otherwise. The picture is the same.
    bool counted = true;
};
const SettingsCase kSettings[] = {
    {{}, true},
    {{"--equation", "squares"}, true},
    {{"--alpha", "1e6"}, true},
    {{"--alpha", "123456.789", "--modulus", "3", "--equation", "squares", "--size", "333x201"},
     true},
    {{"--alpha", "-2.5", "--radius", "-23", "--modulus", "-3"}, true},
    {{"--alpha", "99999.5", "--modulus", "0", "--resolution", "1100", "--size", "1x1"}, true},
    {{"--alpha", "1000000", "--modulus", "7", "--radius", "140", "--size", "640x480",
      "--resolution", "4000"},
     false},
    {{"--resolution", "20000", "--radius", "180", "--size", "512x512", "--alpha", "31.41"},
     false,
     false},
};

TEST_F(EggRenderExe, WritesTheSamePicturesTracesAndStatisticsOnEveryInstructionSet) {
    for (const IsaCase &isa : kIsas) {
        if (!VectorIsaSupported(isa.isa)) {
            std::printf("this processor lacks %s: its kernels are not compared\n", isa.name);
            continue;
        }
        for (size_t row = 0; row < std::size(kSettings); ++row) {
            SCOPED_TRACE(std::string(isa.name) + ", settings row " + std::to_string(row));
            const SettingsCase &settings = kSettings[row];
            std::vector<std::string> args = settings.args;
            std::vector<std::string> files = {"egg.png"};
            args.insert(args.end(), {"--output", "{folder}egg.png"});
            if (settings.counted)
                args.push_back("--stats");
            if (settings.traced) {
                args.insert(args.end(), {"--trace", "{folder}egg.trace"});
                files.push_back("egg.trace");
            }
            ExpectSameRuns(args, {{"EGG_VECTOR_ISA", isa.name}}, files);
            for (const char *side : {"native", "windows"}) {
                fs::remove_all(dir_ / side);
                fs::create_directories(dir_ / side);
            }
        }
    }
}

// egg-render.exe's fast draw finds its pixels with the Windows runtime's sines, so it is held
// to the full walk of egg-render.exe itself, on grids past the density and the awkward radii.
TEST_F(EggRenderExe, DrawsThePicturesOfItsOwnFullWalk) {
    const std::vector<std::vector<std::string>> kCases = {
        {"--resolution", "4000"},
        {"--resolution", "3500", "--radius", "-23", "--equation", "squares", "--modulus", "3"},
        {"--resolution", "3000", "--radius", "100", "--size", "1000x800"},
        {"--resolution", "3000", "--radius", "150.0001", "--size", "300x200"},
        {"--resolution", "4000", "--radius", "200", "--size", "512x512", "--alpha", "31.41"},
        {"--resolution", "3000", "--radius", "1e300", "--size", "333x201"},
        {"--resolution", "5000", "--radius", "42", "--size", "1000x800"},
    };
    for (size_t row = 0; row < kCases.size(); ++row) {
        SCOPED_TRACE("case " + std::to_string(row));
        std::vector<std::string> fast = kCases[row], walked = kCases[row];
        fast.insert(fast.end(), {"--output", "{folder}fast.png"});
        walked.insert(walked.end(), {"--full-walk", "--output", "{folder}walked.png"});
        const RunResult fastRun = Windows(fast);
        const RunResult walkedRun = Windows(walked);
        ASSERT_EQ(fastRun.status.code, 0) << Describe(fastRun);
        ASSERT_EQ(walkedRun.status.code, 0) << Describe(walkedRun);
        const std::string expected = ReadFile(dir_ / "windows" / "walked.png");
        ASSERT_FALSE(expected.empty());
        EXPECT_TRUE(ReadFile(dir_ / "windows" / "fast.png") == expected)
            << "the fast draw's picture differs from the full walk's";
    }
}

TEST_F(EggRenderExe, WritesTheSameAnimations) {
    ExpectSameRuns({"--frames", "12", "--alpha", "2:1e6", "--modulus", "3:9", "--size", "200x150",
                    "--output", "{folder}egg.gif", "--stats"},
                   {}, {"egg.gif"});
    ExpectSameRuns({"--frames", "3", "--radius", "10:40", "--output", "{folder}f%02d.png"}, {},
                   {"f00.png", "f01.png", "f02.png"});
}

TEST_F(EggRenderExe, WritesThePictureToStandardOutputUnchanged) {
    // Standard output is a file here: the C runtime's text mode would show as "\r\n".
    const RunResult native = Native({"--output", "-", "--size", "120x90"});
    const RunResult windows = Windows({"--output", "-", "--size", "120x90"});
    ASSERT_EQ(native.status.code, 0) << Describe(native);
    EXPECT_EQ(windows.status.code, 0) << Describe(windows);
    EXPECT_TRUE(windows.out == native.out) << "the PNG on standard output differs";
}

TEST_F(EggRenderExe, RefusesBadInputAsTheNativeProgramDoes) {
    const std::vector<std::vector<std::string>> kBadInputs = {
        {"--resolution", "abc"},
        {"--size", "0x0"},
        {"--frobnicate"},
        {"--output", "-", "--stats"},
    };
    for (const auto &args : kBadInputs) {
        SCOPED_TRACE(args.front());
        const RunResult native = Native(args);
        const RunResult windows = Windows(args);
        EXPECT_EQ(native.status.code, 2) << Describe(native);
        EXPECT_EQ(windows.status.code, native.status.code) << Describe(windows);
        EXPECT_EQ(windows.err, native.err);
        EXPECT_EQ(windows.out, "");
    }
    const RunResult unknownIsa = Windows({"--stats"}, {{"EGG_VECTOR_ISA", "sse9"}});
    EXPECT_EQ(unknownIsa.status.code, 2) << Describe(unknownIsa);
    EXPECT_NE(unknownIsa.err.find("EGG_VECTOR_ISA"), std::string::npos) << unknownIsa.err;
}

TEST_F(EggRenderExe, NamesTheSystemsReasonForAPathItCannotWrite) {
    const std::string path = WindowsPath(dir_ / "windows" / "no-such-folder" / "egg.png");
    const RunResult run = Windows({"--output", path});
    EXPECT_EQ(run.status.code, 2) << Describe(run);
    const std::string start = "egg-render: cannot write " + path + ": ";
    EXPECT_EQ(run.err.substr(0, start.size()), start) << run.err;
    EXPECT_GT(run.err.size(), start.size() + 1) << "no reason given";
    EXPECT_EQ(Names(dir_ / "windows"), std::vector<std::string>{});
}

TEST_F(EggRenderExe, ReplacesAnExistingFileWholeAndLeavesNothingElse) {
    std::ofstream(dir_ / "windows" / "egg.png") << "the old file";
    std::ofstream(dir_ / "native" / "egg.png") << "the old file";
    ExpectSameRuns({"--output", "{folder}egg.png", "--alpha", "7"}, {}, {"egg.png"});
    // The same file reached by another case is one file, refused as one.
    const RunResult twice = Windows({"--output", "{folder}egg.png", "--trace", "{folder}EGG.PNG"});
    EXPECT_EQ(twice.status.code, 2) << Describe(twice);
    EXPECT_NE(twice.err.find("same file"), std::string::npos) << twice.err;
}

// Outputs that would share a place are refused as on Linux: the journal's name in any case
// (the file systems take it for the same file), standard output once, and a message that stays
// one line whatever the name holds.
TEST_F(EggRenderExe, RefusesOutputsThatWouldShareAPlaceInOneLine) {
    struct Case {
        std::vector<std::string> args;
        std::string message;  // after "egg-render: ", {folder} as in the arguments
    };
    const Case cases[] = {
        {{"--output", "{folder}x.png", "--trace", "{folder}.EGG-Placing-Journal"},
         "--trace {folder}.EGG-Placing-Journal: egg-render keeps the name .egg-placing-journal "
         "for its journal of the files it puts in place together\n"},
        {{"--output", "{folder}x.png", "--trace", "-", "--stats"},
         "--trace - and --stats would both write to standard output\n"},
        {{"--output", "{folder}a\u0085b\u2028c.jpg"},
         "--output {folder}a\\u0085b\\u2028c.jpg: egg-render writes .png and .gif pictures, not "
         ".jpg\nTry 'egg-render --help'.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        const RunResult run = Windows(c.args);
        std::string message = "egg-render: " + c.message;
        Substitute(message, WindowsPath(dir_ / "windows") + "\\");
        EXPECT_EQ(run.status.code, 2) << Describe(run);
        EXPECT_EQ(run.err, message);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(Names(dir_ / "windows"), std::vector<std::string>{});
    }
}

TEST_F(EggRenderExe, WritesANameBeyondAscii) {
    // The arguments reach the program in UTF-8 and the file system through the wide API:
    // the ANSI code page would turn these into question marks.
    const std::string name = "\u00e9gg-\u00fc-\u65e5.png";
    ExpectSameRuns({"--output", "{folder}" + name}, {}, {name});
}

TEST_F(EggRenderExe, KeepsAFileItMayNotWrite) {
    const fs::path file = dir_ / "windows" / "egg.png";
    std::ofstream(file) << "the old file";
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const RunResult run = Windows({"--output", "{folder}egg.png"});
    EXPECT_EQ(run.status.code, 2) << Describe(run);
    EXPECT_EQ(ReadFile(file), "the old file");
    EXPECT_EQ(Names(dir_ / "windows"), std::vector<std::string>{"egg.png"});
}

TEST_F(EggRenderExe, CtrlCLeavesTheOldFileAndNoTemporary) {
    const fs::path folder = dir_ / "windows";
    std::ofstream(folder / "egg.png") << "the old file";
    std::vector<std::string> args = {
        EGG_WINE, EGG_RENDER_EXE, "--size", "16384x16384", "--radius",
        "140",    "--resolution", "30000",  "--output",    WindowsPath(folder / "egg.png")};
    Process run(args, WineEnvironment());
    // The temporary appears when the output is opened, before the long render.
    const bool opened = WaitUntil(kRunDeadline, [&] {
        for (const std::string &name : Names(folder)) {
            if (name != "egg.png")
                return true;
        }
        return !run.Running();
    });
    ASSERT_TRUE(opened) << "waited for egg-render.exe to open its temporary";
    ASSERT_TRUE(run.Running()) << "egg-render.exe ended before it could be interrupted: "
                               << run.Stderr();
    // Wine turns SIGINT into the console's Ctrl+C event.
    kill(run.pid(), SIGINT);
    const std::optional<ExitStatus> status = run.WaitFor(kRunDeadline);
    ASSERT_TRUE(status) << "waited for egg-render.exe to end after Ctrl+C";
    EXPECT_TRUE(status->exited && status->code != 0)
        << "an interrupted run must not report success; exit " << status->code;
    // The temporary is deleted when its last handle closes. Windows closes them before the
    // process counts as ended; wineserver may close them a moment after the Unix process has
    // gone, on a busy machine.
    WaitUntil(10s, [&] { return Names(folder) == std::vector<std::string>{"egg.png"}; });
    EXPECT_EQ(Names(folder), std::vector<std::string>{"egg.png"});
    EXPECT_EQ(ReadFile(folder / "egg.png"), "the old file");
}

// A hard kill (Task Manager, taskkill /F) gives no chance to remove anything: what it leaves
// says whose it is and that it may be incomplete, as on every other system, and the next run
// in that folder, which can tell that its run has ended, removes it.
TEST_F(EggRenderExe, AHardKillLeavesATemporaryNamedAfterItsFileForTheNextRunToRemove) {
    const fs::path folder = dir_ / "windows";
    std::vector<std::string> args = {
        EGG_WINE, EGG_RENDER_EXE, "--size", "16384x16384", "--radius",
        "140",    "--resolution", "30000",  "--output",    WindowsPath(folder / "Drawn.png")};
    Process run(args, WineEnvironment());
    const bool opened =
        WaitUntil(kRunDeadline, [&] { return !Names(folder).empty() || !run.Running(); });
    ASSERT_TRUE(opened) << "waited for egg-render.exe to open its temporary";
    ASSERT_TRUE(run.Running()) << "egg-render.exe ended before it could be killed: "
                               << run.Stderr();
    kill(run.pid(), SIGKILL);
    ASSERT_TRUE(run.WaitFor(kRunDeadline));
    const std::vector<std::string> left = Names(folder);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(std::regex_match(
        left[0], std::regex(R"(\.Drawn\.png\.egg-partial-[a-z0-9]{4}-[a-z0-9]{6}-[a-z0-9]{6})")))
        << left[0];
    const RunResult next = Windows({"--size", "90x70", "--output", "{folder}other.png"});
    EXPECT_EQ(next.status.code, 0) << Describe(next);
    EXPECT_EQ(Names(folder), std::vector<std::string>{"other.png"}) << next.err;
    EXPECT_EQ(std::count(next.err.begin(), next.err.end(), '\n'), 1) << next.err;
}

// A console reads bytes in its own code page, where UTF-8 shows as other characters; a file
// or pipe gets UTF-8.
TEST_F(EggRenderExe, AMessageNamingANonAsciiFileReadsAsTypedOnAConsoleAndInAFile) {
    const std::string path = "\u00dcn\u00efc\u00f8d\u00e9/x.png";
    const std::string message = "egg-render: cannot write " + path + ": ";
    std::vector<EnvChange> env = WineEnvironment();
    // The terminal's own encoding, in which Wine's console shows its characters.
    env.push_back({"LC_ALL", "C.UTF-8"});
    const TerminalRun console =
        RunOnTerminal({EGG_WINE, EGG_RENDER_EXE, "--output", path}, env, kRunDeadline);
    EXPECT_TRUE(console.status.exited && console.status.code == 2) << console.shown;
    EXPECT_EQ(console.shown.substr(0, message.size()), message) << console.shown;
    const RunResult redirected = Windows({"--output", path});
    EXPECT_EQ(redirected.status.code, 2) << Describe(redirected);
    EXPECT_EQ(redirected.err.substr(0, message.size()), message) << redirected.err;
    EXPECT_EQ(console.shown.substr(message.size()), redirected.err.substr(message.size()))
        << "the system's reason";
}

}  // namespace

namespace {

// On a console, a picture would fill it with its bytes: refused as on Linux, before the draw;
// asking for the help wins over a fault of the rest of the line there too.
TEST(EggRenderExeConsole, RefusesAPictureOnTheConsoleAndGivesTheHelpFirst) {
    std::vector<EnvChange> env = WineEnvironment();
    env.push_back({"LC_ALL", "C.UTF-8"});
    const TerminalRun refused =
        RunOnTerminal({EGG_WINE, EGG_RENDER_EXE, "--output", "-"}, env, kRunDeadline);
    EXPECT_TRUE(refused.status.exited && refused.status.code == 2) << refused.shown;
    EXPECT_EQ(refused.shown.rfind("egg-render: --output - ", 0), 0u) << refused.shown;
    EXPECT_NE(refused.shown.find("> file"), std::string::npos) << refused.shown;
    EXPECT_EQ(refused.shown.find("PNG"), std::string::npos) << refused.shown;
    const TerminalRun help =
        RunOnTerminal({EGG_WINE, EGG_RENDER_EXE, "--bogus", "--help"}, env, kRunDeadline);
    EXPECT_TRUE(help.status.exited && help.status.code == 0) << help.shown;
    EXPECT_EQ(help.shown.rfind("usage: egg-render", 0), 0u) << help.shown;
}

}  // namespace
