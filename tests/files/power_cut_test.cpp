// A power cut right after successful runs: on a file system that the test stops dead, as a
// power cut would, every file that egg-render reported as written is there whole afterwards,
// the files it replaced included, and nothing else is.
#include <fcntl.h>
#include <fnmatch.h>
#include <gtest/gtest.h>
#include <linux/loop.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/programs/render_run.h"

namespace {

// The shutdown request that ext4 and XFS share. Without the log flush the journal loses what
// it had not committed, as after a power cut.
constexpr unsigned long kShutdown = _IOR('X', 125, uint32_t);
constexpr uint32_t kShutdownWithoutLogFlush = 2;

// A file system of its own kind in an image file, on a loop device, mounted for one test.
// Whatever this machine does not allow (not root, no loop device, no mkfs) leaves it unmounted,
// with the reason.
class LoopFileSystem {
public:
    LoopFileSystem(const fs::path &image, fs::path at, const std::string &type)
        : image_(image), at_(std::move(at)), type_(type) {
        // XFS wants 300 MB at least; the image is sparse, and the file systems write little.
        const int file = open(image.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (file < 0 || ftruncate(file, off_t(320) << 20) != 0) {
            reason_ = "cannot make " + image.string() + ": " + std::strerror(errno);
            if (file >= 0)
                close(file);
            return;
        }
        const std::string mkfs = type == "xfs" ? "mkfs.xfs -q -f " : "mkfs.ext4 -q -F ";
        int status = -1;
        const std::string said = ReadCommandOutput(mkfs + image.string() + " 2>&1", &status);
        if (status != 0) {
            reason_ = "cannot make an " + type + " file system: " + said;
            close(file);
            return;
        }
        loop_ = Attach(file);
        close(file);
        if (loop_ < 0)
            return;
        fs::create_directories(at_);
        Mount();
    }
    ~LoopFileSystem() {
        if (mounted_)
            umount2(at_.c_str(), MNT_DETACH);
        if (loop_ >= 0)
            close(loop_);  // the device lets go of the image when its last user does
        fs::remove(image_);
    }
    LoopFileSystem(const LoopFileSystem &) = delete;
    LoopFileSystem &operator=(const LoopFileSystem &) = delete;

    bool mounted() const { return mounted_; }
    const std::string &reason() const { return reason_; }

    // Stops the file system at once, its journal not written out, and mounts it again, which
    // replays what the journal had committed.
    void CutPower() {
        Stop();
        Remount();
    }

    // Stops the file system at once, its journal not written out: from then on every call
    // on it fails, as on a machine without power.
    void Stop() {
        const int root = open(at_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(root, 0) << std::strerror(errno);
        uint32_t flags = kShutdownWithoutLogFlush;
        const int cut = ioctl(root, kShutdown, &flags);
        const int error = errno;
        close(root);
        ASSERT_EQ(cut, 0) << "cannot shut " << type_ << " down: " << std::strerror(error);
    }

    // Mounts the stopped file system again, once nothing holds it open.
    void Remount() {
        ASSERT_EQ(umount2(at_.c_str(), 0), 0) << std::strerror(errno);
        mounted_ = false;
        Mount();
        ASSERT_TRUE(mounted_) << reason_;
    }

private:
    // Puts the image on a free loop device; returns the device, held open, or -1.
    int Attach(int file) {
        const int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
        if (control < 0) {
            reason_ = std::string("no loop devices here: ") + std::strerror(errno);
            return -1;
        }
        int device = -1;
        // Another process may take the free device between the two requests; take the next.
        for (int attempt = 0; attempt < 20 && device < 0; ++attempt) {
            const int number = ioctl(control, LOOP_CTL_GET_FREE);
            if (number < 0) {
                reason_ = std::string("no free loop device: ") + std::strerror(errno);
                break;
            }
            const std::string path = "/dev/loop" + std::to_string(number);
            device = open(path.c_str(), O_RDWR | O_CLOEXEC);
            if (device < 0) {
                reason_ = "cannot open " + path + ": " + std::strerror(errno);
                break;
            }
            loop_config config{};
            config.fd = uint32_t(file);
            config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
            if (ioctl(device, LOOP_CONFIGURE, &config) != 0) {
                reason_ = "cannot attach " + path + ": " + std::strerror(errno);
                close(device);
                device = -1;
                if (errno != EBUSY)
                    break;
            }
            devicePath_ = path;
        }
        close(control);
        return device;
    }

    void Mount() {
        mounted_ = mount(devicePath_.c_str(), at_.c_str(), type_.c_str(), 0, nullptr) == 0;
        if (!mounted_)
            reason_ = "cannot mount " + devicePath_ + ": " + std::strerror(errno);
    }

    fs::path image_;
    fs::path at_;
    std::string type_;
    std::string devicePath_;
    int loop_ = -1;
    bool mounted_ = false;
    std::string reason_;
};

void WriteBytes(const fs::path &path, const std::string &bytes) {
    std::FILE *file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// Makes what is in the folder's file system durable, as the old files of a user would be.
void SyncFileSystem(const fs::path &dir) {
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(syncfs(fd), 0);
    close(fd);
}

// A run, the files that are there before it and the files it writes.
struct PowerCutRun {
    const char *name;
    std::vector<std::string> args;
    std::vector<std::string> old;      // files there before, each with old bytes
    std::vector<std::string> written;  // files the run writes, new or replacing old ones
};

const std::vector<std::string> kSmall = {"--resolution", "60", "--size", "90x70"};

std::vector<std::string> With(std::vector<std::string> args) {
    args.insert(args.begin(), kSmall.begin(), kSmall.end());
    return args;
}

std::vector<std::string> Frames(int from, int to) {
    std::vector<std::string> names;
    for (int i = from; i < to; ++i)
        names.push_back((i < 10 ? "f0" : "f") + std::to_string(i) + ".png");
    return names;
}

const PowerCutRun kRuns[] = {
    {"a picture over an old one, a new trace",
     With({"--output", "old.png", "--trace", "new.txt"}),
     {"old.png"},
     {"old.png", "new.txt"}},
    {"a trace over an old one", With({"--trace", "old.txt"}), {"old.txt"}, {"old.txt"}},
    {"numbered frames, some over old ones",
     With({"--frames", "12", "--alpha", "2:4", "--output", "f%02d.png"}), Frames(0, 8),
     Frames(0, 12)},
    {"an animated GIF over an old one",
     With({"--frames", "6", "--alpha", "2:4", "--output", "a.gif"}),
     {"a.gif"},
     {"a.gif"}},
};

class PowerCut : public EggRender {
protected:
    // Runs every case on a file system of the type, cuts its power and looks at what is left.
    void RunAndCut(const std::string &type);
    // Cuts the power, or sends a signal, while 300 frames go in place.
    void CutWhilePlacing(const std::string &type);
    // Cuts the power while a picture and its trace are synced and go in place.
    void CutWhileAPairIsPlaced(const std::string &type);
};

TEST_F(PowerCut, OnExt4LeavesEveryFileThatASuccessfulRunWroteWhole) {
    RunAndCut("ext4");
}

TEST_F(PowerCut, OnXfsLeavesEveryFileThatASuccessfulRunWroteWhole) {
    RunAndCut("xfs");
}

TEST_F(PowerCut, OnExt4WhileFramesGoInPlaceLeavesThemAllOldOrAllNew) {
    CutWhilePlacing("ext4");
}

TEST_F(PowerCut, OnXfsWhileFramesGoInPlaceLeavesThemAllOldOrAllNew) {
    CutWhilePlacing("xfs");
}

TEST_F(PowerCut, OnExt4WhileAPictureAndItsTraceAreSyncedLeavesBothOldOrBothNew) {
    CutWhileAPairIsPlaced("ext4");
}

TEST_F(PowerCut, OnXfsWhileAPictureAndItsTraceAreSyncedLeavesBothOldOrBothNew) {
    CutWhileAPairIsPlaced("xfs");
}

void PowerCut::RunAndCut(const std::string &type) {
    if (geteuid() != 0)
        GTEST_SKIP() << "a file system on a loop device needs root";
    // What each run writes, made on the test's own folder.
    std::map<std::string, std::string> expected;
    const fs::path reference = dir_ / "reference";
    fs::create_directories(reference);
    for (const PowerCutRun &run : kRuns) {
        const Result r = ::Run(run.args, reference);
        ASSERT_EQ(r.exitCode, 0) << run.name << ": " << r.err;
        for (const std::string &name : run.written)
            expected[name] = ReadAll(reference / name);
    }

    LoopFileSystem disk(dir_ / "image", dir_ / "disk", type);
    if (!disk.mounted())
        GTEST_SKIP() << "no " << type << " file system to cut the power of: " << disk.reason();
    const fs::path at = dir_ / "disk";
    const std::string oldBytes(100000, 'o');
    for (const PowerCutRun &run : kRuns) {
        for (const std::string &name : run.old)
            WriteBytes(at / name, oldBytes);
    }
    SyncFileSystem(at);
    for (const PowerCutRun &run : kRuns) {
        const Result r = ::Run(run.args, at);
        ASSERT_EQ(r.exitCode, 0) << run.name << ": " << r.err;
    }
    // Another program's fsync commits the journal, with whatever the runs left in it.
    WriteBytes(at / "unrelated", "unrelated");
    const int unrelated = open((at / "unrelated").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(unrelated, 0);
    EXPECT_EQ(fsync(unrelated), 0);
    close(unrelated);

    disk.CutPower();

    for (const PowerCutRun &run : kRuns) {
        for (const std::string &name : run.written) {
            SCOPED_TRACE(std::string(run.name) + ": " + name);
            const std::string now = ReadAll(at / name);
            EXPECT_TRUE(now == expected[name])
                << now.size() << " bytes, where the run wrote " << expected[name].size();
        }
    }
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(at)) {
        const std::string name = entry.path().filename();
        if (name != "lost+found")
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> wanted = {"unrelated"};
    for (const auto &[name, bytes] : expected)
        wanted.push_back(name);
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(names, wanted);
}

// Another process that commits the file system's journal again and again, as any program's
// fsync does, until it is ended.
class Syncer {
public:
    explicit Syncer(const fs::path &dir) {
        const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        pid_ = fork();
        if (pid_ == 0) {
            for (;;)
                syncfs(fd);
        }
        close(fd);
    }
    ~Syncer() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Syncer(const Syncer &) = delete;
    Syncer &operator=(const Syncer &) = delete;

private:
    pid_t pid_ = -1;
};

const std::vector<std::string> kThreeHundredFrames =
    With({"--frames", "300", "--alpha", "2:4", "--output", "f%03d.png"});

std::string ThreeDigitFrame(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%03d.png", i);
    return name;
}

// How many of the 300 frames in dir are the new ones, and how many the old ones.
std::pair<int, int> NewAndOld(const fs::path &dir, const std::vector<std::string> &news,
                              const std::string &oldBytes) {
    std::pair<int, int> counts;
    for (int i = 0; i < 300; ++i) {
        const std::string now = ReadAll(dir / ThreeDigitFrame(i));
        counts.first += now == news[size_t(i)] ? 1 : 0;
        counts.second += now == oldBytes ? 1 : 0;
    }
    return counts;
}

void PowerCut::CutWhilePlacing(const std::string &type) {
    if (geteuid() != 0)
        GTEST_SKIP() << "a file system on a loop device needs root";
    const fs::path reference = dir_ / "reference";
    fs::create_directories(reference);
    ASSERT_EQ(::Run(kThreeHundredFrames, reference).exitCode, 0);
    std::vector<std::string> news;
    for (int i = 0; i < 300; ++i)
        news.push_back(ReadAll(reference / ThreeDigitFrame(i)));

    LoopFileSystem disk(dir_ / "image", dir_ / "disk", type);
    if (!disk.mounted())
        GTEST_SKIP() << "no " << type << " file system to cut the power of: " << disk.reason();
    const fs::path at = dir_ / "disk" / "frames";
    const std::string oldBytes(3000, 'o');
    // EGG_POWER_CUTS=N cuts N times, for a count worth reporting.
    const char *asked = std::getenv("EGG_POWER_CUTS");
    const int cuts = asked != nullptr && std::atoi(asked) > 0 ? std::atoi(asked) : 3;
    int mixedBefore[4] = {}, mixedAfter[4] = {};  // by the way the run was stopped
    // As many cuts as kills, with another process syncing the disk meanwhile, and then a
    // SIGTERM followed by a cut once the run has ended.
    // And a cut at the making of the journal, while the frames are still being synced.
    enum class Stop { kCut, kKill, kTerm, kCutAtJournal };
    std::vector<Stop> rounds(size_t(cuts), Stop::kCut);
    rounds.insert(rounds.end(), size_t(cuts), Stop::kKill);
    rounds.push_back(Stop::kTerm);
    rounds.push_back(Stop::kCutAtJournal);
    for (size_t round = 0; round < rounds.size(); ++round) {
        const Stop stop = rounds[round];
        // Spread over the placing: after the first frame, and on through the last.
        const size_t after = stop >= Stop::kTerm ? 1 : 1 + round % size_t(cuts) * 137 % 299;
        const char *const kNames[] = {"cut", "SIGKILL", "SIGTERM", "cut at the journal"};
        SCOPED_TRACE(kNames[int(stop)] + std::string(" after ") + std::to_string(after) +
                     " frames were in place");
        fs::remove_all(at);
        fs::create_directories(at);
        for (int i = 0; i < 300; ++i)
            WriteBytes(at / ThreeDigitFrame(i), oldBytes);
        SyncFileSystem(at);
        {
            std::optional<Syncer> syncer;
            if (stop != Stop::kTerm)
                syncer.emplace(at);
            ArrivalWatch watch(at);
            const pid_t pid = StartRender(kThreeHundredFrames, at);
            ASSERT_GT(pid, 0);
            watch.WaitFor(
                after,
                stop == Stop::kCutAtJournal ? ".egg-placing-journal*" : "f[0-9][0-9][0-9].png",
                pid);
            if (stop == Stop::kCut || stop == Stop::kCutAtJournal) {
                disk.Stop();
                WaitForRender(pid);
            } else {
                const int signal = stop == Stop::kKill ? SIGKILL : SIGTERM;
                kill(pid, signal);
                // On a busy machine the last renames can be done before the signal lands: the
                // run then ends as usual, with every frame new, which the checks below accept.
                const int status = WaitForRender(pid);
                EXPECT_TRUE(status == 128 + signal || status == 0) << "exit " << status;
                if (stop == Stop::kTerm)
                    disk.Stop();
            }
        }
        if (stop != Stop::kKill)
            disk.Remount();
        const auto [newBefore, oldBefore] = NewAndOld(at, news, oldBytes);
        mixedBefore[int(stop)] += newBefore != 300 && oldBefore != 300 ? 1 : 0;
        if (stop == Stop::kTerm) {
            // The run put every frame in place and made that durable before it ended.
            EXPECT_EQ(newBefore, 300);
        } else {
            const Result next = ::Run(With({"--output", "other.png"}), at);
            EXPECT_EQ(next.exitCode, 0) << next.err;
            fs::remove(at / "other.png");
        }
        const auto [newAfter, oldAfter] = NewAndOld(at, news, oldBytes);
        mixedAfter[int(stop)] += newAfter != 300 && oldAfter != 300 ? 1 : 0;
        EXPECT_TRUE(newAfter == 300 || oldAfter == 300)
            << newAfter << " new frames, " << oldAfter << " old ones";
        // Nothing else is left, but the started run's own standard output and error; a cut
        // before the journal was synced, when nothing was replaced, may leave the temporaries
        // of the frames, named as what they are.
        std::vector<std::string> left;
        for (const auto &entry : fs::directory_iterator(at)) {
            const std::string name = entry.path().filename();
            if (stop == Stop::kCutAtJournal &&
                fnmatch(".f[0-9][0-9][0-9].png.egg-partial-*", name.c_str(), 0) == 0)
                continue;
            if (fnmatch("f[0-9][0-9][0-9].png", name.c_str(), 0) != 0 && name != ".stdout" &&
                name != ".stderr")
                left.push_back(name);
        }
        EXPECT_EQ(left, std::vector<std::string>{});
    }
    std::printf(
        "%s, 300 frames: %d cuts while they went in place left %d mixed until the next "
        "run there, %d after it; %d kills %d and %d; a SIGTERM %d and %d; a cut at the "
        "journal %d and %d\n",
        type.c_str(), cuts, mixedBefore[0], mixedAfter[0], cuts, mixedBefore[1], mixedAfter[1],
        mixedBefore[2], mixedAfter[2], mixedBefore[3], mixedAfter[3]);
}

// The trace of the default picture is large enough for its syncs to take a while: a cut as its
// temporary gets its name, as the journal arrives and as the files go in place leaves both files
// old or both new, with their old mode, once the next run has been there.
void PowerCut::CutWhileAPairIsPlaced(const std::string &type) {
    if (geteuid() != 0)
        GTEST_SKIP() << "a file system on a loop device needs root";
    const std::vector<std::string> pair = {"--output", "p.png", "--trace", "t.txt"};
    const fs::path reference = dir_ / "reference";
    fs::create_directories(reference);
    ASSERT_EQ(::Run(pair, reference).exitCode, 0);
    const std::string picture = ReadAll(reference / "p.png"), trace = ReadAll(reference / "t.txt");
    LoopFileSystem disk(dir_ / "image", dir_ / "disk", type);
    if (!disk.mounted())
        GTEST_SKIP() << "no " << type << " file system to cut the power of: " << disk.reason();
    const fs::path at = dir_ / "disk" / "pair";
    const char *const kAt[] = {".t.txt.egg-partial-*", ".egg-placing-journal*", "p.png", "t.txt"};
    const char *asked = std::getenv("EGG_POWER_CUTS");
    const int rounds = asked != nullptr && std::atoi(asked) > 0 ? std::atoi(asked) : 2;
    int newAfter = 0, oldAfter = 0;
    for (int round = 0; round < rounds; ++round) {
        for (const char *pattern : kAt) {
            SCOPED_TRACE(std::string("cut at the arrival of ") + pattern);
            fs::remove_all(at);
            fs::create_directories(at);
            WriteBytes(at / "p.png", "old picture");
            WriteBytes(at / "t.txt", std::string(200000, 't'));
            SyncFileSystem(at);
            {
                Syncer syncer(at);
                ArrivalWatch watch(at);
                const pid_t pid = StartRender(pair, at);
                ASSERT_GT(pid, 0);
                watch.WaitFor(1, pattern, pid);
                disk.Stop();
                WaitForRender(pid);
            }
            disk.Remount();
            const Result next = ::Run(With({"--output", "other.png"}), at);
            EXPECT_EQ(next.exitCode, 0) << next.err;
            const std::string p = ReadAll(at / "p.png"), t = ReadAll(at / "t.txt");
            const bool allNew = p == picture && t == trace;
            const bool allOld = p == "old picture" && t == std::string(200000, 't');
            EXPECT_TRUE(allNew || allOld)
                << p.size() << " bytes of picture, " << t.size() << " of trace, "
                << std::count(t.begin(), t.end(), '\0') << " of them zeros";
            newAfter += allNew ? 1 : 0;
            oldAfter += allOld ? 1 : 0;
            for (const char *name : {"p.png", "t.txt"}) {
                struct stat status {};
                lstat((at / name).c_str(), &status);
                EXPECT_EQ(status.st_mode & 07777, 0644u) << name;
            }
            std::vector<std::string> left;
            for (const auto &entry : fs::directory_iterator(at)) {
                const std::string name = entry.path().filename();
                if (name != "p.png" && name != "t.txt" && name != "other.png" &&
                    name != ".stdout" && name != ".stderr")
                    left.push_back(name);
            }
            EXPECT_EQ(left, std::vector<std::string>{});
        }
    }
    std::printf(
        "%s, a picture and its trace: %d cuts left both new after the next run, %d both "
        "old\n",
        type.c_str(), newAfter, oldAfter);
}

}  // namespace
