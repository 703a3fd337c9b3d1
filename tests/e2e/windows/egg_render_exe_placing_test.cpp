// egg-render.exe under Wine while it puts a set of files in place: killed halfway, run twice at
// once in one folder, and given a folder that holds what it did not write. A set is all old or
// all new once the next run in its folder has started, two runs take turns, and nothing the
// program did not make is renamed or removed.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/process.h"
#include "tests/programs/render_run.h"

namespace {

using namespace std::chrono_literals;

// Generous: a run takes a second or two; the bound only ends a hung Wine.
constexpr auto kRunDeadline = std::chrono::milliseconds(120s);
constexpr int kFrames = 300;

std::vector<EnvChange> WineEnvironment() {
    return {{"WINEPREFIX", EGG_WINE_PREFIX},
            {"WINEDEBUG", "-all"},
            {"WINEDLLOVERRIDES", "mscoree,mshtml="},
            {"DISPLAY", std::nullopt},
            {"WAYLAND_DISPLAY", std::nullopt}};
}

void WriteText(const fs::path &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string FrameName(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%03d.png", i);
    return name;
}

// 300 small frames, over the frames of the run before; alpha tells two runs' sets apart.
std::vector<std::string> FramesArgs(const std::string &alpha) {
    return {"--resolution", "60",      "--size", "90x70",    "--frames",
            "300",          "--alpha", alpha,    "--output", "f%03d.png"};
}
// A run that only writes beside the sets: the next run in their folder.
const std::vector<std::string> kNextRunThere = {"--resolution", "60",       "--size",
                                                "90x70",        "--output", "other.png"};

// Everything in folder whose name starts with a dot: what a run leaves beside its outputs.
std::vector<std::string> Hidden(const fs::path &folder) {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.front() == '.')
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Waits until what folder holds has stayed the same a moment: wineserver finishes a request
// that a killed process had sent, and closes its handles, a moment after the process has gone.
void Settle(const fs::path &folder) {
    const auto listing = [&] {
        std::vector<std::pair<std::string, uintmax_t>> names;
        for (const auto &entry : fs::directory_iterator(folder)) {
            std::error_code error;
            names.emplace_back(entry.path().filename().string(), entry.file_size(error));
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    auto before = listing();
    WaitUntil(
        10s,
        [&] {
            auto now = listing();
            const bool same = now == before;
            before = std::move(now);
            return same;
        },
        200ms);
}

std::string Describe(const RunResult &run) {
    return "exit " + std::to_string(run.status.code) + (run.status.exited ? "" : " (signal)") +
           ", stderr: " + run.err;
}

class PlacingExe : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(EGG_RENDER_EXE)) << EGG_RENDER_EXE << " was not built";
        dir_ = fs::temp_directory_path() /
               ("egg-render-exe-placing-" + std::to_string(getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // egg-render.exe under Wine in folder, which relative paths name.
    static std::vector<std::string> ExeCommand(const fs::path &folder,
                                               const std::vector<std::string> &args) {
        std::vector<std::string> command = {"/usr/bin/env", "-C", folder.string(), EGG_WINE,
                                            EGG_RENDER_EXE};
        command.insert(command.end(), args.begin(), args.end());
        return command;
    }
    static std::unique_ptr<Process> Start(const fs::path &folder,
                                          const std::vector<std::string> &args) {
        return std::make_unique<Process>(ExeCommand(folder, args), WineEnvironment());
    }
    static RunResult Windows(const fs::path &folder, const std::vector<std::string> &args) {
        return RunProcess(ExeCommand(folder, args), WineEnvironment(), kRunDeadline);
    }

    // The frames that a run with alpha writes, as egg-render.exe writes them.
    std::vector<std::string> ReferenceFrames(const std::string &alpha) {
        const fs::path folder = dir_ / ("reference-" + alpha);
        fs::create_directories(folder);
        const RunResult run = Windows(folder, FramesArgs(alpha));
        EXPECT_EQ(run.status.code, 0) << Describe(run);
        std::vector<std::string> frames;
        for (int i = 0; i < kFrames; ++i)
            frames.push_back(ReadAll(folder / FrameName(i)));
        return frames;
    }

    // How many of the frames in folder are the frames given.
    static int Matching(const fs::path &folder, const std::vector<std::string> &frames) {
        int same = 0;
        for (int i = 0; i < kFrames; ++i)
            same += ReadAll(folder / FrameName(i)) == frames[size_t(i)] ? 1 : 0;
        return same;
    }

    // A folder of old frames in which a run over them is killed once count of its frames have
    // arrived; returns how many of them are new then.
    int KillWhilePlacing(const fs::path &folder, size_t count,
                         const std::vector<std::string> &news) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (int i = 0; i < kFrames; ++i)
            WriteText(folder / FrameName(i), "old frame " + std::to_string(i));
        ArrivalWatch watch(folder);
        std::unique_ptr<Process> run = Start(folder, FramesArgs("2:4"));
        EXPECT_TRUE(watch.WaitFor(count, "f[0-9][0-9][0-9].png", run->pid()))
            << "egg-render.exe ended before " << count
            << " frames were in place: " << run->Stderr();
        kill(run->pid(), SIGKILL);
        EXPECT_TRUE(run->WaitFor(kRunDeadline));
        Settle(folder);
        return Matching(folder, news);
    }

    fs::path dir_;
};

// A kill while the frames go in place leaves what the next run in their folder finishes: all
// 300 new, one line saying so, and nothing else left.
TEST_F(PlacingExe, AKillWhilePlacingIsFinishedByTheNextRunThere) {
    const std::vector<std::string> news = ReferenceFrames("2:4");
    const fs::path folder = dir_ / "case";
    int mixed = 0;
    for (const size_t after : {size_t(1), size_t(100), size_t(250)}) {
        SCOPED_TRACE("killed after " + std::to_string(after) + " frames were in place");
        const int placed = KillWhilePlacing(folder, after, news);
        mixed += placed > 0 && placed < kFrames ? 1 : 0;
        const RunResult next = Windows(folder, kNextRunThere);
        EXPECT_EQ(next.status.code, 0) << Describe(next);
        EXPECT_EQ(Matching(folder, news), kFrames) << placed << " were new after the kill";
        if (placed < kFrames) {
            EXPECT_NE(next.err.find("interrupted run"), std::string::npos) << next.err;
            EXPECT_EQ(std::count(next.err.begin(), next.err.end(), '\n'), 1) << next.err;
        }
        EXPECT_EQ(Hidden(folder), std::vector<std::string>{});
    }
    std::printf("%d of 3 kills left the frames mixed until the next run\n", mixed);
}

// Two runs over one set at once take turns: the set is one run's, whichever came last.
TEST_F(PlacingExe, TwoRunsAtOnceLeaveOneRunsFrames) {
    const std::vector<std::string> kAlphas = {"2:4", "3:5"};
    std::vector<std::vector<std::string>> sets;
    for (const std::string &alpha : kAlphas)
        sets.push_back(ReferenceFrames(alpha));
    const fs::path folder = dir_ / "case";
    fs::create_directories(folder);
    int mixed = 0;
    constexpr int kRounds = 6;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::unique_ptr<Process>> runs;
        for (const std::string &alpha : kAlphas)
            runs.push_back(Start(folder, FramesArgs(alpha)));
        for (const auto &run : runs) {
            const std::optional<ExitStatus> status = run->WaitFor(kRunDeadline);
            ASSERT_TRUE(status) << "a run still ran at the deadline";
            EXPECT_TRUE(status->exited && status->code == 0) << run->Stderr();
        }
        const int first = Matching(folder, sets[0]), second = Matching(folder, sets[1]);
        mixed += first != kFrames && second != kFrames ? 1 : 0;
        EXPECT_EQ(Hidden(folder), std::vector<std::string>{});
    }
    EXPECT_EQ(mixed, 0) << "rounds of " << kRounds << " that left frames of both runs";
}

}  // namespace
