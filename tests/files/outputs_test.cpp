// egg-render's outputs as a shell user meets them: a path that names one of the process's own
// descriptors, a sequence of frames or a run of several outputs that fails at any point, a
// file size limit, a file with an access list. Every case runs the real binary from sh in a
// folder of its own and then looks at every file there.
#include <fnmatch.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/raster.h"
#include "tests/programs/render_run.h"
#include "tests/support/png_reader.h"

namespace {

const char *const kSmall = "--resolution 60 --size 90x70";
const char *const kAcl = "system.posix_acl_access";

// What a file holds after a run.
struct Holds {
    enum class What {
        kOld,      // what it held before the run
        kText,     // text, all of it
        kTrace,    // text, then the small egg's trace
        kPicture,  // text, then the small egg's picture
        kPng,      // a whole PNG
    } what;
    std::string text = {};
};

const Holds kOld{Holds::What::kOld};
const Holds kPng{Holds::What::kPng};

// One case: what is in the folder, the command, and what must be there after it.
struct OutputCase {
    std::string name;
    // Makes what is there before; returns why this machine cannot, or nothing.
    std::function<std::optional<std::string>(const fs::path &dir)> before;
    // sh, in the case's folder: $EGG is egg-render, $SMALL the small egg's settings.
    std::string command;
    int exitCode;
    std::string message;                 // all of stderr as an fnmatch pattern ("" for nothing)
    std::map<std::string, Holds> after;  // every file in the folder afterwards, by its path
};

void WriteText(const fs::path &path, const std::string &text) {
    std::FILE *file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path << ": " << std::strerror(errno);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

std::string FrameName(const std::string &folder, int frame, int width = 2) {
    std::string number = std::to_string(frame);
    number.insert(0, size_t(std::max(0, width - int(number.size()))), '0');
    return folder + "f" + number + ".png";
}

// Frames from..to-1, as old files of a few bytes, or as what the run must leave.
void WriteOldFrames(const fs::path &dir, const std::string &folder, int from, int to) {
    for (int i = from; i < to; ++i)
        WriteText(dir / FrameName(folder, i), "old frame " + std::to_string(i));
}
std::map<std::string, Holds> Frames(const std::string &folder, int from, int to, Holds holds,
                                    int width = 2) {
    std::map<std::string, Holds> names;
    for (int i = from; i < to; ++i)
        names.emplace(FrameName(folder, i, width), holds);
    return names;
}
std::map<std::string, Holds> Plus(std::map<std::string, Holds> a,
                                  const std::map<std::string, Holds> &b) {
    a.insert(b.begin(), b.end());
    return a;
}

// The mounts that cases make in their folders, undone after each.
std::vector<fs::path> mounts;

std::optional<std::string> MountTmpfs(const fs::path &at, const char *options,
                                      unsigned long flags = 0) {
    fs::create_directories(at);
    if (mount("egg-test", at.c_str(), "tmpfs", flags, options) != 0)
        return std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    mounts.push_back(at);
    return std::nullopt;
}

std::vector<OutputCase> Cases() {
    std::vector<OutputCase> cases;
    // Paths that name a descriptor of the process: written through it, as "-" is, so that
    // what the shell put before stays and an appending descriptor appends.
    const std::pair<const char *, const char *> kOwnDescriptors[] = {
        {"/dev/stdout", ""},  {"/dev/fd/1", ""},  {"/proc/self/fd/1", ""},
        {"/dev/stderr", "2"}, {"/dev/fd/3", "3"}, {"/proc/self/fd/3", "3"},
    };
    for (const auto &[path, fd] : kOwnDescriptors) {
        for (const char *flag : {"--trace", "--output"}) {
            const Holds::What what =
                std::string(flag) == "--trace" ? Holds::What::kTrace : Holds::What::kPicture;
            const std::string egg = std::string("$EGG $SMALL ") + flag + " " + path;
            cases.push_back({std::string(flag) + " " + path + " appended to with >>",
                             [](const fs::path &dir) {
                                 WriteText(dir / "log", "line one\nline two\n");
                                 return std::nullopt;
                             },
                             egg + " " + fd + ">> log",
                             0,
                             "",
                             {{"log", {what, "line one\nline two\n"}}}});
            cases.push_back({std::string(flag) + " " + path + " after a header in { }",
                             nullptr,
                             std::string("{ echo '# header' >&") + (*fd ? fd : "1") + "; " + egg +
                                 "; } " + fd + "> f",
                             0,
                             "",
                             {{"f", {what, "# header\n"}}}});
        }
    }

    // A sequence of frames is one output: whole, or none of the old frames replaced.
    cases.push_back({"a folder in the way of a frame, found before the render",
                     [](const fs::path &dir) {
                         WriteOldFrames(dir, "", 0, 10);
                         fs::remove(dir / "f05.png");
                         fs::create_directory(dir / "f05.png");
                         return std::nullopt;
                     },
                     "$EGG --resolution 2000000000 --frames 10 --alpha 2:4 --output f%02d.png", 2,
                     "egg-render: cannot write f05.png: Is a directory; no frame was replaced\n",
                     Plus(Frames("", 0, 5, kOld), Frames("", 6, 10, kOld))});
    cases.push_back(
        {"a read-only folder for the frames, found before the render",
         [](const fs::path &dir) { return MountTmpfs(dir / "closed", "size=100k", MS_RDONLY); },
         "$EGG --resolution 2000000000 --frames 10 --alpha 2:4 --output "
         "closed/f%02d.png",
         2,
         "egg-render: cannot write closed/f00.png: Read-only file system; no frame "
         "was replaced\n",
         {}});
    cases.push_back({"a disk that fills half-way through the frames",
                     [](const fs::path &dir) {
                         auto reason = MountTmpfs(dir / "small", "size=200k");
                         if (!reason)
                             WriteOldFrames(dir, "small/", 0, 40);
                         return reason;
                     },
                     "$EGG --frames 40 --alpha 2:4 --output small/f%02d.png", 2,
                     "egg-render: cannot write small/f[0-9][0-9].png: No space left on device; "
                     "no frame was replaced\n",
                     Frames("small/", 0, 40, kOld)});
    cases.push_back({"300 frames under a limit of 64 open descriptors", nullptr,
                     "ulimit -n 64; $EGG $SMALL --frames 300 --alpha 2:4 --output f%03d.png", 0, "",
                     Frames("", 0, 300, kPng, 3)});

    // The outputs of one run go in place together, once all of them are whole.
    cases.push_back({"a trace beside a picture that fails",
                     [](const fs::path &dir) {
                         WriteText(dir / "t.txt", "old\n");
                         return std::nullopt;
                     },
                     "$EGG $SMALL --trace t.txt --output /dev/full",
                     2,
                     "egg-render: cannot write /dev/full: No space left on device\n",
                     {{"t.txt", kOld}}});
    cases.push_back({"a picture beside statistics that fail",
                     [](const fs::path &dir) {
                         WriteText(dir / "old.png", "old\n");
                         return std::nullopt;
                     },
                     "$EGG $SMALL --output old.png --stats > /dev/full",
                     2,
                     "egg-render: cannot write standard output: No space left on device\n",
                     {{"old.png", kOld}}});

    // A file size limit is a write failure as any other.
    for (const char *flag : {"--output", "--trace"}) {
        cases.push_back({std::string(flag) + " past the file size limit",
                         [](const fs::path &dir) {
                             WriteText(dir / "big", "old\n");
                             return std::nullopt;
                         },
                         std::string("ulimit -f 10; $EGG --size 1000x1000 ") + flag + " big",
                         2,
                         "egg-render: cannot write big: File too large\n",
                         {{"big", kOld}}});
    }

    // A replaced file keeps its access list.
    cases.push_back({"a picture over a file with an access list",
                     [](const fs::path &dir) -> std::optional<std::string> {
                         WriteText(dir / "old.png", "old\n");
                         // Version 2; the owner rw, user 4321 r, the group r, the mask r,
                         // others nothing.
                         const uint32_t kUser = 4321;
                         const unsigned char acl[] = {
                             2,    0,    0, 0,  //
                             0x01, 0,    6, 0, 0xff,           0xff,
                             0xff, 0xff,  // USER_OBJ
                             0x02, 0,    4, 0, uint8_t(kUser), uint8_t(kUser >> 8),
                             0,    0,  // USER
                             0x04, 0,    4, 0, 0xff,           0xff,
                             0xff, 0xff,  // GROUP_OBJ
                             0x10, 0,    4, 0, 0xff,           0xff,
                             0xff, 0xff,  // MASK
                             0x20, 0,    0, 0, 0xff,           0xff,
                             0xff, 0xff,  // OTHER
                         };
                         if (setxattr((dir / "old.png").c_str(), kAcl, acl, sizeof acl, 0) != 0)
                             return std::string("no access lists here: ") + std::strerror(errno);
                         return std::nullopt;
                     },
                     "$EGG $SMALL --output old.png",
                     0,
                     "",
                     {{"old.png", {Holds::What::kPicture}}}});
    return cases;
}

// A file's bytes and what stays of it when replaced.
struct FileState {
    std::string bytes;
    mode_t mode = 0;
    std::string acl;
};

// Every file under dir, by its path from dir; folders are not listed.
std::map<std::string, FileState> FilesUnder(const fs::path &dir) {
    std::map<std::string, FileState> files;
    for (const auto &entry : fs::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file())
            continue;
        FileState state;
        state.bytes = ReadAll(entry.path());
        struct stat status {};
        lstat(entry.path().c_str(), &status);
        state.mode = status.st_mode;
        char acl[256];
        const ssize_t n = getxattr(entry.path().c_str(), kAcl, acl, sizeof acl);
        if (n > 0)
            state.acl.assign(acl, size_t(n));
        files.emplace(fs::relative(entry.path(), dir).string(), state);
    }
    return files;
}

bool IsWholePng(const fs::path &path) {
    RasterImage image(1, 1);
    return !ReadPngFile(path, image).is_error();
}

class Outputs : public EggRender {
protected:
    // The small egg's picture and trace, made once.
    void SetUp() override {
        EggRender::SetUp();
        const Result r = Run(
            {"--resolution", "60", "--size", "90x70", "--output", "ref.png", "--trace", "ref.txt"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        picture_ = ReadAll(dir_ / "ref.png");
        trace_ = ReadAll(dir_ / "ref.txt");
    }
    void TearDown() override {
        UndoMounts();
        EggRender::TearDown();
    }
    static void UndoMounts() {
        for (const fs::path &at : mounts)
            umount2(at.c_str(), MNT_DETACH);
        mounts.clear();
    }

    std::string picture_;
    std::string trace_;
};

TEST_F(Outputs, EveryCaseLeavesWhatItShould) {
    const fs::path errors = dir_ / "stderr";
    for (const OutputCase &c : Cases()) {
        SCOPED_TRACE(c.name);
        const fs::path dir = dir_ / "case";
        UndoMounts();
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (c.before) {
            if (const std::optional<std::string> reason = c.before(dir)) {
                std::printf("skipped %s: %s\n", c.name.c_str(), reason->c_str());
                continue;
            }
        }
        const std::map<std::string, FileState> before = FilesUnder(dir);

        int status = -1;
        ReadCommandOutput("cd '" + dir.string() + "' && EGG='timeout 60 " EGG_RENDER "' SMALL='" +
                              kSmall + "' && { " + c.command + "; } 2>'" + errors.string() + "'",
                          &status);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
        const std::string err = ReadAll(errors);
        if (c.message.empty())
            EXPECT_EQ(err, "");
        else
            EXPECT_EQ(fnmatch(c.message.c_str(), err.c_str(), 0), 0) << err;

        const std::map<std::string, FileState> after = FilesUnder(dir);
        std::vector<std::string> names, wanted;
        for (const auto &[name, state] : after)
            names.push_back(name);
        for (const auto &[name, holds] : c.after)
            wanted.push_back(name);
        EXPECT_EQ(names, wanted);
        for (const auto &[name, holds] : c.after) {
            SCOPED_TRACE(name);
            const auto now = after.find(name);
            if (now == after.end())
                continue;
            const std::string &bytes = now->second.bytes;
            const auto old = before.find(name);
            switch (holds.what) {
                case Holds::What::kOld:
                    ASSERT_NE(old, before.end());
                    EXPECT_TRUE(bytes == old->second.bytes) << bytes.size() << " bytes";
                    break;
                case Holds::What::kText:
                    EXPECT_EQ(bytes, holds.text);
                    break;
                case Holds::What::kTrace:
                    EXPECT_TRUE(bytes == holds.text + trace_)
                        << bytes.size() << " bytes: " << bytes.substr(0, 40);
                    break;
                case Holds::What::kPicture:
                    EXPECT_TRUE(bytes == holds.text + picture_)
                        << bytes.size() << " bytes: " << bytes.substr(0, 40);
                    break;
                case Holds::What::kPng:
                    EXPECT_TRUE(IsWholePng(dir / name));
                    break;
            }
            // A replaced file keeps what the system keeps of a file: its mode, its access list.
            if (old != before.end()) {
                EXPECT_EQ(now->second.mode, old->second.mode);
                EXPECT_TRUE(now->second.acl == old->second.acl);
            }
        }
    }
}

// The names of the files in dir that egg-render is writing: hidden ones.
std::vector<std::string> Temporaries(const fs::path &dir) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto &entry : fs::directory_iterator(dir, error)) {
        const std::string name = entry.path().filename();
        if (name.front() == '.' && name != ".stdout" && name != ".stderr")
            names.push_back(name);
    }
    return names;
}

// A signal at any moment of a sequence leaves the old frames or the new ones, all of them
// whole, and nothing else: while frames are written the old ones stay, and once they go in
// place the signal waits until all have.
TEST_F(Outputs, ASignalDuringTheFramesLeavesTheOldFramesOrTheNewOnes) {
    struct Kill {
        int signal;
        size_t written;  // the frames' temporaries there before the signal
    };
    for (const Kill kill : {Kill{SIGTERM, 1}, Kill{SIGINT, 50}, Kill{SIGHUP, 99}}) {
        SCOPED_TRACE(std::string(strsignal(kill.signal)) + " after " +
                     std::to_string(kill.written) + " frames");
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        WriteOldFrames(dir_, "", 0, 100);
        const pid_t pid = StartRender({"--frames", "100", "--radius", "10:40", "--resolution",
                                       "2000", "--threads", "1", "--output", "f%02d.png"},
                                      dir_);
        ASSERT_GT(pid, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (Temporaries(dir_).size() < kill.written &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ASSERT_GE(Temporaries(dir_).size(), kill.written)
            << "fewer frames' temporaries than that within a minute";
        ::kill(pid, kill.signal);
        EXPECT_EQ(WaitForRender(pid), 128 + kill.signal);
        EXPECT_EQ(Temporaries(dir_), std::vector<std::string>{});
        int old = 0;
        for (int i = 0; i < 100; ++i) {
            const fs::path frame = dir_ / FrameName("", i);
            if (ReadAll(frame) == "old frame " + std::to_string(i))
                ++old;
            else
                EXPECT_TRUE(IsWholePng(frame)) << frame;
        }
        EXPECT_TRUE(old == 0 || old == 100) << old << " old frames among new ones";
    }
}

}  // namespace
