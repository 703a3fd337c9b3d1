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

    // What can still fail after the render fails before anything is replaced: the line that
    // reports the default file, on a full or a closed standard output, too.
    const std::pair<const char *, const char *> kFailingStandardOutputs[] = {
        {"> /dev/full", "No space left on device"},
        {">&-", "Bad file descriptor"},
    };
    for (const auto &[redirection, reason] : kFailingStandardOutputs) {
        for (const char *name : {"egg.png", "egg.gif"}) {
            const std::string frames =
                name == std::string("egg.gif") ? " --frames 3 --alpha 2:4" : "";
            cases.push_back(
                {std::string("the default ") + name + " with standard output " + redirection,
                 [name](const fs::path &dir) {
                     WriteText(dir / name, "old\n");
                     return std::nullopt;
                 },
                 "$EGG $SMALL" + frames + " " + redirection,
                 2,
                 std::string("egg-render: cannot write standard output: ") + reason + "\n",
                 {{name, kOld}}});
        }
    }

    // Running out of memory, address space or threads anywhere is one line and exit code 2,
    // with the old files as they were and no temporary left.
    struct Limit {
        const char *limit;
        const char *run;
        const char *message;
    };
    // With frames, either the threads or the frames' memory run out first.
    const Limit kLimits[] = {
        {"ulimit -v 204800", "--size 16384x16384 --output f00.png", "egg-render: out of memory\n"},
        {"ulimit -v 204800", "--threads 64 --output f00.png",
         "egg-render: out of threads: cannot start another (Resource temporarily unavailable)\n"},
        {"ulimit -v 204800", "--radius 1e6 --resolution 4000 --stats --output f00.png",
         "egg-render: out of memory\n"},
        {"ulimit -v 204800", "--frames 10 --threads 64 --radius 10:40 --output f%02d.png",
         "egg-render: [no][uo]t *\n"},
        {"ulimit -v 204800", "--frames 10 --threads 256 --alpha 2:4 --stats --output f%02d.png",
         "egg-render: [no][uo]t *\n"},
    };
    for (const Limit &limit : kLimits) {
        cases.push_back({std::string(limit.limit) + "; " + limit.run,
                         [](const fs::path &dir) {
                             WriteOldFrames(dir, "", 0, 10);
                             return std::nullopt;
                         },
                         std::string(limit.limit) + "; $EGG " + limit.run + " > /dev/null", 2,
                         limit.message, Frames("", 0, 10, kOld)});
    }

    // One file, one role: frames that reach one file, or the stream of the statistics, are
    // refused before the render.
    cases.push_back({"a frame's name a link to another frame's file",
                     [](const fs::path &dir) {
                         WriteText(dir / "f0.png", "old\n");
                         fs::create_symlink("f0.png", dir / "f1.png");
                         return std::nullopt;
                     },
                     "$EGG $SMALL --frames 3 --alpha 2:4 --output f%d.png",
                     2,
                     "egg-render: --output f%d.png: frames 0 and 1 (f0.png, f1.png) would both "
                     "write to the same file\n",
                     {{"f0.png", kOld}}});  // the link is not a file of its own
    cases.push_back({"a frame's name a link to standard output beside --stats",
                     [](const fs::path &dir) {
                         fs::create_symlink("/dev/stdout", dir / "f1.png");
                         return std::nullopt;
                     },
                     "$EGG $SMALL --frames 3 --alpha 2:4 --output f%d.png --stats > out",
                     2,
                     "egg-render: --output f%d.png (frame 1, f1.png) and --stats would both write "
                     "to standard output\n",
                     {{"out", {Holds::What::kText, ""}}}});
    cases.push_back({"an animated GIF's name a link to standard output beside --stats",
                     [](const fs::path &dir) {
                         fs::create_symlink("/dev/stdout", dir / "a.gif");
                         return std::nullopt;
                     },
                     "$EGG $SMALL --frames 3 --alpha 2:4 --output a.gif --stats > out",
                     2,
                     "egg-render: --output a.gif and --stats would both write to standard output\n",
                     {{"out", {Holds::What::kText, ""}}}});

    // A file named like a journal that this user's runs did not make whole is never theirs
    // to remove, whatever it holds.
    cases.push_back({"a file of the user's own named like a journal",
                     [](const fs::path &dir) {
                         WriteText(dir / ".egg-placing-journal", "egg placing journal 1\n2\n");
                         WriteText(dir / "f0.png", "old\n");
                         return std::nullopt;
                     },
                     "$EGG $SMALL --output f0.png",
                     0,
                     "",
                     {{".egg-placing-journal", kOld}, {"f0.png", {Holds::What::kPicture}}}});

    // A message stays one line whatever a value or a name holds.
    cases.push_back({"a value with a newline",
                     nullptr,
                     "$EGG --fps '5\n'",
                     2,
                     "egg-render: --fps takes a frame rate from 0.01 to 50, not '5\\\\n'\n"
                     "Try 'egg-render --help'.\n",
                     {}});
    cases.push_back(
        {"a name with control characters",
         nullptr,
         "$EGG --output \"$(printf 'a\\033[2J\\tb.jpg')\"",
         2,
         "egg-render: --output a\\\\x1b\\[2J\\\\tb.jpg: egg-render writes .png and .gif "
         "pictures, not .jpg\nTry 'egg-render --help'.\n",
         {}});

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
        ReadCommandOutput("cd '" + dir.string() + "' && EGG='timeout 60 " + RenderBinary() +
                              "' SMALL='" + kSmall + "' && { " + c.command + "; } 2>'" +
                              errors.string() + "'",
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

// A link that makes two frames one file, put there while the frames are drawn, fails the
// sequence before any frame is replaced.
TEST_F(Outputs, ALinkMadeWhileTheFramesAreDrawnMakesNoFrameLandOnAnother) {
    WriteOldFrames(dir_, "", 0, 99);
    const pid_t pid = StartRender({"--frames", "100", "--radius", "10:40", "--resolution", "2000",
                                   "--threads", "1", "--output", "f%02d.png"},
                                  dir_);
    ASSERT_GT(pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (Temporaries(dir_).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    fs::create_symlink("f00.png", dir_ / "f99.png");
    EXPECT_EQ(WaitForRender(pid), 2);
    EXPECT_EQ(ReadAll(dir_ / ".stderr"),
              "egg-render: cannot write f99.png: now the same file as f00.png; no frame was "
              "replaced\n");
    for (int i = 0; i < 99; ++i)
        EXPECT_EQ(ReadAll(dir_ / FrameName("", i)), "old frame " + std::to_string(i));
    EXPECT_EQ(Temporaries(dir_), std::vector<std::string>{});
}

// 300 frames of the small egg, the run that writes them over old ones.
const std::vector<std::string> kThreeHundredFrames = {
    "--resolution", "60",      "--size", "90x70",    "--frames",
    "300",          "--alpha", "2:4",    "--output", "f%03d.png"};
// A run that only writes beside the frames: the next run in their folder.
const std::vector<std::string> kNextRunThere = {"--resolution", "60",       "--size",
                                                "90x70",        "--output", "other.png"};

class FramesInPlace : public Outputs {
protected:
    void SetUp() override {
        Outputs::SetUp();
        const fs::path reference = dir_ / "reference";
        fs::create_directories(reference);
        const Result r = ::Run(kThreeHundredFrames, reference);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        for (int i = 0; i < 300; ++i)
            frames_.push_back(ReadAll(reference / FrameName("", i, 3)));
    }

    // A folder with the 300 old frames, in which the run is killed once count names that
    // match pattern have arrived (its frames in place, by default); returns how many of them
    // are new then.
    int KillWhilePlacing(const fs::path &dir, size_t count,
                         const char *pattern = "f[0-9][0-9][0-9].png") {
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (int i = 0; i < 300; ++i)
            WriteText(dir / FrameName("", i, 3), "old frame " + std::to_string(i));
        ArrivalWatch watch(dir);
        const pid_t pid = StartRender(kThreeHundredFrames, dir);
        EXPECT_GT(pid, 0);
        watch.WaitFor(count, pattern, pid);
        kill(pid, SIGKILL);
        WaitForRender(pid);
        return NewFrames(dir);
    }

    int NewFrames(const fs::path &dir) const {
        int news = 0;
        for (int i = 0; i < 300; ++i)
            news += ReadAll(dir / FrameName("", i, 3)) == frames_[size_t(i)] ? 1 : 0;
        return news;
    }

    std::vector<std::string> frames_;
};

// A kill while the frames go in place leaves a journal of them, which the next run in their
// folder finishes: all 300 new, and nothing else left.
TEST_F(FramesInPlace, AKillWhilePlacingIsFinishedByTheNextRunThere) {
    int mixed = 0;
    const size_t kKillPoints[] = {1, 100, 250};
    for (const size_t after : kKillPoints) {
        SCOPED_TRACE("killed after " + std::to_string(after) + " frames were in place");
        const fs::path dir = dir_ / "case";
        const int news = KillWhilePlacing(dir, after);
        mixed += news > 0 && news < 300 ? 1 : 0;
        const Result next = ::Run(kNextRunThere, dir);
        EXPECT_EQ(next.exitCode, 0);
        if (news < 300) {
            EXPECT_EQ(fnmatch("egg-render: an interrupted run had put * of 300 files in place in "
                              ".; the other * are now in place too\n",
                              next.err.c_str(), 0),
                      0)
                << next.err;
        }
        EXPECT_EQ(NewFrames(dir), 300);
        EXPECT_EQ(Temporaries(dir), std::vector<std::string>{});
    }
    std::printf("%d of %zu kills left the frames mixed until the next run\n", mixed,
                std::size(kKillPoints));
}

// A journal whose temporaries are not all whole is rolled back: they go, and no old frame
// that was still there is replaced.
TEST_F(FramesInPlace, AJournalOfFilesNotAllWholeIsRolledBack) {
    const fs::path dir = dir_ / "case";
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int news = KillWhilePlacing(dir, 1);
        std::vector<std::string> left = Temporaries(dir);
        std::erase_if(left, [](const std::string &name) {
            return fnmatch(".f[0-9][0-9][0-9].png.egg-partial-*", name.c_str(), 0) != 0;
        });
        if (left.empty() ||
            !fs::exists(dir / (".egg-placing-journal-" + std::to_string(geteuid()))))
            continue;  // the kill came once all were in place
        fs::resize_file(dir / left.front(), 10);
        const Result next = ::Run(kNextRunThere, dir);
        EXPECT_EQ(next.exitCode, 0);
        EXPECT_EQ(fnmatch("egg-render: an interrupted run left files in . that are not whole; "
                          "removed its * temporaries*\n",
                          next.err.c_str(), 0),
                  0)
            << next.err;
        EXPECT_EQ(NewFrames(dir), news);
        EXPECT_EQ(Temporaries(dir), std::vector<std::string>{});
        return;
    }
    GTEST_SKIP() << "no kill came before the last frame was in place";
}

// A kill once the journal is there, at each moment until the frames are in place: the next
// run finishes the set with the old frames' mode, since the journal is made only once every
// frame is whole with its mode.
TEST_F(FramesInPlace, AKillOnceTheJournalIsThereLeavesTheFramesTheirMode) {
    const fs::path dir = dir_ / "case";
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        KillWhilePlacing(dir, 1, ".egg-placing-journal*");
        const Result next = ::Run(kNextRunThere, dir);
        EXPECT_EQ(next.exitCode, 0) << next.err;
        const int news = NewFrames(dir);
        EXPECT_TRUE(news == 0 || news == 300) << news << " new frames";
        for (int i = 0; i < 300; ++i) {
            struct stat status {};
            lstat((dir / FrameName("", i, 3)).c_str(), &status);
            EXPECT_EQ(status.st_mode & 07777, 0644u) << FrameName("", i, 3);
        }
        EXPECT_EQ(Temporaries(dir), std::vector<std::string>{});
    }
}

// A kill while the frames are drawn leaves their temporaries, which the next run in their
// folder removes as the killed run's own; the old frames stay.
TEST_F(FramesInPlace, TheTemporariesOfAKilledRunGoWithTheNextRunThere) {
    const fs::path dir = dir_ / "case";
    KillWhilePlacing(dir, 20, ".f[0-9][0-9][0-9].png.egg-partial-*");
    ASSERT_GE(Temporaries(dir).size(), 20u);
    const Result next = ::Run(kNextRunThere, dir);
    EXPECT_EQ(next.exitCode, 0);
    EXPECT_EQ(fnmatch("egg-render: removed * temporaries that an interrupted run left in .\n",
                      next.err.c_str(), 0),
              0)
        << next.err;
    EXPECT_EQ(Temporaries(dir), std::vector<std::string>{});
    EXPECT_EQ(NewFrames(dir), 0);
}

// A picture and its trace in two folders are one set: a kill at any moment of their placing
// leaves them both old or both new once a run has been in either folder.
TEST_F(Outputs, APairAcrossTwoFoldersIsWholeAfterTheNextRunInEither) {
    const fs::path one = dir_ / "one", two = dir_ / "two";
    struct Kill {
        const fs::path *watched;
        const char *pattern;
        const fs::path *nextIn;
    };
    const Kill kKills[] = {
        {&one, ".egg-placing-journal*", &two},
        {&two, ".egg-placing-journal*", &one},
        {&one, "p.png", &two},
        {&two, "t.txt", &one},
    };
    int mixedBefore = 0;
    for (int round = 0; round < 3; ++round) {
        for (const Kill &k : kKills) {
            SCOPED_TRACE(std::string("killed at ") + k.pattern + " in " + k.watched->string());
            for (const fs::path &dir : {one, two}) {
                fs::remove_all(dir);
                fs::create_directories(dir);
            }
            WriteText(one / "p.png", "old picture");
            WriteText(two / "t.txt", "old trace");
            ArrivalWatch watch(*k.watched);
            const pid_t pid =
                StartRender({"--resolution", "60", "--size", "90x70", "--output",
                             (one / "p.png").string(), "--trace", (two / "t.txt").string()},
                            dir_);
            watch.WaitFor(1, k.pattern, pid);
            kill(pid, SIGKILL);
            WaitForRender(pid);
            const bool newPicture = ReadAll(one / "p.png") == picture_;
            mixedBefore += newPicture != (ReadAll(two / "t.txt") == trace_) ? 1 : 0;
            const Result next = ::Run(
                {"--resolution", "60", "--size", "90x70", "--output", "other.png"}, *k.nextIn);
            EXPECT_EQ(next.exitCode, 0) << next.err;
            const std::string picture = ReadAll(one / "p.png"), trace = ReadAll(two / "t.txt");
            EXPECT_TRUE((picture == picture_ && trace == trace_) ||
                        (picture == "old picture" && trace == "old trace"))
                << picture.size() << " bytes of picture, " << trace.size() << " of trace";
            // The folder the next run was not in may keep the killed run's journal, before any
            // rename, and its temporaries, till a run there.
            const fs::path &other = k.nextIn == &one ? two : one;
            EXPECT_EQ(
                ::Run({"--resolution", "60", "--size", "90x70", "--output", "other.png"}, other)
                    .exitCode,
                0);
            EXPECT_TRUE(ReadAll(one / "p.png") == picture && ReadAll(two / "t.txt") == trace);
            EXPECT_EQ(Temporaries(one), std::vector<std::string>{});
            EXPECT_EQ(Temporaries(two), std::vector<std::string>{});
        }
    }
    std::printf("%d of %zu kills left the pair mixed until the next run\n", mixedBefore,
                3 * std::size(kKills));
}

// Two runs that write the same picture and trace at once leave one run's pair, never one's
// picture and the other's trace. Traces of the default size take long enough to replace that
// runs without a lock mixed them a few times in 20.
TEST_F(Outputs, TwoRunsOnOnePairLeaveOneRunsPair) {
    const std::vector<std::string> kAlphas = {"2", "3"};
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const std::string &alpha : kAlphas) {
        const Result r = Run({"--alpha", alpha, "--output", "ref.png", "--trace", "ref.txt"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        pairs.emplace_back(ReadAll(dir_ / "ref.png"), ReadAll(dir_ / "ref.txt"));
    }
    // Each round replaces the pair of the round before, which takes longest.
    const fs::path dir = dir_ / "case";
    fs::create_directories(dir);
    int mixed = 0;
    for (int round = 0; round < 30; ++round) {
        // Started together from one shell, as a user's two commands in the background.
        std::string both = "cd '" + dir.string() + "'";
        for (const std::string &alpha : kAlphas)
            both += std::string(" && { timeout 60 ") + RenderBinary() + " --alpha " + alpha +
                    " --output pic.png --trace pic.txt & }";
        int status = -1;
        ReadCommandOutput(both + "; wait", &status);
        EXPECT_EQ(status, 0);
        const std::pair<std::string, std::string> left = {ReadAll(dir / "pic.png"),
                                                          ReadAll(dir / "pic.txt")};
        mixed += left != pairs[0] && left != pairs[1] ? 1 : 0;
    }
    EXPECT_EQ(mixed, 0) << "rounds of 30 that left one run's picture beside the other's trace";
}

}  // namespace
