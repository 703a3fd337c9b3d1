// egg-render.exe under Wine while it puts a set of files in place: killed halfway, run twice at
// once in one folder, and given a folder that holds what it did not write. A set is all old or
// all new once the next run in its folder has started, two runs take turns, and nothing the
// program did not make is renamed or removed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/process.h"
#include "tests/e2e/windows/exe_run.h"
#include "tests/programs/render_run.h"

namespace {

using namespace std::chrono_literals;

// Generous: a run takes a second or two; the bound only ends a hung Wine.
constexpr auto kRunDeadline = std::chrono::milliseconds(120s);
constexpr int kFrames = 300;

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

class PlacingExe : public ExeFolderTest {
protected:
    PlacingExe() : ExeFolderTest("egg-render-exe-placing-") {}

    // egg-render.exe under Wine in folder, which relative paths name; or the native program.
    enum class Side { kWindows, kNative };
    static std::vector<std::string> Command(Side side, const fs::path &folder,
                                            const std::vector<std::string> &args) {
        std::vector<std::string> command = {"/usr/bin/env", "-C", folder.string()};
        if (side == Side::kWindows)
            command.insert(command.end(), {EGG_WINE, EGG_RENDER_EXE});
        else
            command.push_back(EGG_RENDER_BINARY);
        command.insert(command.end(), args.begin(), args.end());
        return command;
    }
    static std::unique_ptr<Process> Start(const fs::path &folder,
                                          const std::vector<std::string> &args,
                                          Side side = Side::kWindows) {
        return std::make_unique<Process>(Command(side, folder, args), WineEnvironment());
    }
    static RunResult Windows(const fs::path &folder, const std::vector<std::string> &args,
                             Side side = Side::kWindows) {
        return RunProcess(Command(side, folder, args), WineEnvironment(), kRunDeadline);
    }

    // The frames that a run with alpha writes, as egg-render.exe writes them.
    std::vector<std::string> ReferenceFrames(const std::string &alpha, Side side = Side::kWindows) {
        const fs::path folder =
            dir_ / ("reference-" + alpha + (side == Side::kWindows ? "" : "-native"));
        fs::create_directories(folder);
        const RunResult run = Windows(folder, FramesArgs(alpha), side);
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
    int KillWhilePlacing(const fs::path &folder, size_t count, const std::vector<std::string> &news,
                         Side side = Side::kWindows, int signal = SIGKILL) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (int i = 0; i < kFrames; ++i)
            WriteText(folder / FrameName(i), "old frame " + std::to_string(i));
        ArrivalWatch watch(folder);
        std::unique_ptr<Process> run = Start(folder, FramesArgs("2:4"), side);
        EXPECT_TRUE(watch.WaitFor(count, "f[0-9][0-9][0-9].png", run->pid()))
            << "egg-render.exe ended before " << count
            << " frames were in place: " << run->Stderr();
        kill(run->pid(), signal);
        EXPECT_TRUE(run->WaitFor(kRunDeadline));
        Settle(folder);
        return Matching(folder, news);
    }
};

// A kill while the frames go in place leaves what the next run in their folder finishes: all
// 300 new, one line saying so, and nothing else left.
TEST_F(PlacingExe, AKillWhilePlacingIsFinishedByTheNextRunThere) {
    const std::vector<std::string> news = ReferenceFrames("2:4");
    const fs::path folder = dir_ / "case";
    struct Kill {
        int signal;
        size_t after;  // frames in place
    };
    // Ctrl+C (Wine's console event for SIGINT) waits until the set is in place.
    const Kill kKills[] = {{SIGKILL, 1}, {SIGKILL, 100}, {SIGKILL, 250}, {SIGINT, 100}};
    int mixed = 0;
    for (const Kill &kill : kKills) {
        SCOPED_TRACE(std::string(strsignal(kill.signal)) + " after " + std::to_string(kill.after) +
                     " frames were in place");
        const int placed = KillWhilePlacing(folder, kill.after, news, Side::kWindows, kill.signal);
        mixed += placed > 0 && placed < kFrames ? 1 : 0;
        if (kill.signal != SIGKILL) {
            EXPECT_EQ(placed, kFrames) << "Ctrl+C came between the renames";
        }
        const RunResult next = Windows(folder, kNextRunThere);
        EXPECT_EQ(next.status.code, 0) << Describe(next);
        EXPECT_EQ(Matching(folder, news), kFrames) << placed << " were new after the kill";
        if (placed < kFrames) {
            EXPECT_NE(next.err.find("interrupted run"), std::string::npos) << next.err;
            EXPECT_EQ(std::count(next.err.begin(), next.err.end(), '\n'), 1) << next.err;
        }
        EXPECT_EQ(Hidden(folder), std::vector<std::string>{});
    }
    std::printf("%d of %zu kills left the frames mixed until the next run\n", mixed,
                std::size(kKills));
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

// What a folder holds that a killed run left, made as another user or damage would make it.
void ChownFirst(const fs::path &folder, const char *prefix) {
    for (const std::string &name : Hidden(folder)) {
        if (name.rfind(prefix, 0) == 0) {
            ASSERT_EQ(chown((folder / name).c_str(), 65534, 65534), 0) << name;
            return;
        }
    }
    ADD_FAILURE() << "nothing in " << folder << " starts with " << prefix;
}
std::string FirstHidden(const fs::path &folder, const char *prefix) {
    for (const std::string &name : Hidden(folder)) {
        if (name.rfind(prefix, 0) == 0)
            return name;
    }
    return {};
}
struct TamperCase {
    const char *what;
    void (*tamper)(const fs::path &folder);
};
const TamperCase kTampers[] = {
    {"the journal is another user's",
     [](const fs::path &folder) { ChownFirst(folder, ".egg-placing-journal"); }},
    {"a temporary is another user's", [](const fs::path &folder) { ChownFirst(folder, ".f"); }},
    {"the journal is damaged",
     [](const fs::path &folder) {
         const fs::path journal = folder / FirstHidden(folder, ".egg-placing-journal");
         std::string text = ReadAll(journal);
         ASSERT_GT(text.size(), 100u);
         text[text.size() / 2] ^= 1;
         WriteText(journal, text);
     }},
    {"a temporary lost its end",
     [](const fs::path &folder) { fs::resize_file(folder / FirstHidden(folder, ".f"), 10); }},
};

// What the next run after a kill did with what the killed one left, in the terms that the two
// systems share: their messages and the system's reasons differ in words.
struct Outcome {
    int exit = -1;
    long lines = 0;
    enum class Frames { kAsKilled, kAllNew, kOther } frames = Frames::kOther;
    bool leftHidden = false;
    bool operator==(const Outcome &) const = default;
};
std::ostream &operator<<(std::ostream &out, const Outcome &o) {
    return out << "exit " << o.exit << ", " << o.lines << " lines, frames "
               << (o.frames == Outcome::Frames::kAsKilled ? "as killed"
                   : o.frames == Outcome::Frames::kAllNew ? "all new"
                                                          : "otherwise")
               << (o.leftHidden ? ", something left beside them" : ", nothing beside them");
}

// A killed run's journal and temporaries that are not all provably its own are acted on as the
// native program acts on them, and no file of another user is renamed or removed.
TEST_F(PlacingExe, WhatAKilledRunLeftIsTrustedOnlyWhereItIsProvablyOwn) {
    const std::vector<std::string> windowsNews = ReferenceFrames("2:4");
    const std::vector<std::string> nativeNews = ReferenceFrames("2:4", Side::kNative);
    for (const TamperCase &tamper : kTampers) {
        SCOPED_TRACE(tamper.what);
        Outcome outcomes[2];
        for (const Side side : {Side::kNative, Side::kWindows}) {
            const std::vector<std::string> &news =
                side == Side::kWindows ? windowsNews : nativeNews;
            const fs::path folder = dir_ / (side == Side::kWindows ? "windows" : "native");
            // The native program may put all 300 in place before the kill lands: again then.
            int placed = kFrames;
            for (int attempt = 0; attempt < 10 && placed == kFrames; ++attempt)
                placed = KillWhilePlacing(folder, 100, news, side);
            ASSERT_LT(placed, kFrames) << "every kill came once all were in place";
            tamper.tamper(folder);
            std::vector<std::string> foreign;
            for (const std::string &name : Hidden(folder)) {
                struct stat status {};
                if (lstat((folder / name).c_str(), &status) == 0 && status.st_uid == 65534)
                    foreign.push_back(name);
            }
            const RunResult next = Windows(folder, kNextRunThere, side);
            Outcome &o = outcomes[side == Side::kWindows ? 1 : 0];
            o.exit = next.status.code;
            o.lines = std::count(next.err.begin(), next.err.end(), '\n');
            const int now = Matching(folder, news);
            o.frames = now == placed    ? Outcome::Frames::kAsKilled
                       : now == kFrames ? Outcome::Frames::kAllNew
                                        : Outcome::Frames::kOther;
            o.leftHidden = !Hidden(folder).empty();
            for (const std::string &name : foreign)
                EXPECT_TRUE(fs::exists(folder / name)) << name << ", another user's, was removed";
            EXPECT_NE(o.frames, Outcome::Frames::kOther) << next.err;
        }
        EXPECT_EQ(outcomes[1], outcomes[0]) << "egg-render.exe against the native program";
        std::printf("%s: %s\n", tamper.what, testing::PrintToString(outcomes[0]).c_str());
    }
}

// Whatever stands under a journal's name, of this user or another, no run waits for it,
// removes it, or fails otherwise than the native program does.
TEST_F(PlacingExe, WhatStandsUnderAJournalsNameIsLeftAsItIs) {
    const std::vector<std::string> kPair = {"--resolution", "60",    "--size",  "90x70",
                                            "--output",     "p.png", "--trace", "t.txt"};
    struct Thing {
        const char *what;
        void (*make)(const fs::path &path);
    };
    const Thing kThings[] = {
        {"a FIFO", [](const fs::path &path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
        {"a folder", [](const fs::path &path) { fs::create_directory(path); }},
        {"a file that is no journal",
         [](const fs::path &path) { WriteText(path, "not a journal at all\n"); }},
        {"another user's file",
         [](const fs::path &path) {
             WriteText(path, "egg placing journal 1\n");
             ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
         }},
    };
    for (const Thing &thing : kThings) {
        SCOPED_TRACE(thing.what);
        int exits[2] = {-1, -1};
        for (const Side side : {Side::kNative, Side::kWindows}) {
            const fs::path folder = dir_ / (side == Side::kWindows ? "windows" : "native");
            fs::remove_all(folder);
            fs::create_directories(folder);
            const fs::path path = folder / ".egg-placing-journal-zz9";
            thing.make(path);
            const auto before = fs::status(path).type();
            const RunResult run = Windows(folder, kPair, side);
            ASSERT_TRUE(run.status.exited) << "the run hung: " << run.err;
            exits[side == Side::kWindows ? 1 : 0] = run.status.code;
            EXPECT_EQ(fs::status(path).type(), before) << run.err;
            if (run.status.code == 0) {
                EXPECT_FALSE(ReadAll(folder / "p.png").empty());
                EXPECT_FALSE(ReadAll(folder / "t.txt").empty());
            }
        }
        EXPECT_EQ(exits[1], exits[0]) << "egg-render.exe against the native program";
    }
}

}  // namespace
