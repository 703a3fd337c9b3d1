// Every kind of path egg-render writes to, for the picture and the trace alike: what is there
// stays what it was (a device, a FIFO, a link, a file's mode and owner), a file is replaced
// only by a whole new one, and nothing else is left in the folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include "core/image_surface.h"
#include "core/raster.h"
#include "core/recording_surface.h"
#include "core/renderer.h"
#include "formats/png_file.h"
#include "tests/programs/render_run.h"
#include "tests/support/failure_text.h"
#include "tests/support/png_reader.h"

namespace {

const std::vector<std::string> kSmallEgg = {"--resolution", "60", "--size", "90x70"};

// What the picture or the trace of the small egg is, made in this process.
std::string ExpectedBytes(const std::string &flag) {
    EggSettingsRecord settings;
    settings.resolution = 60;
    if (flag == "--trace") {
        char *text = nullptr;
        size_t size = 0;
        std::FILE *memory = open_memstream(&text, &size);
        RecordingSurface recording(memory, {90, 70});
        DrawEgg(recording, settings);
        std::fclose(memory);
        std::string bytes(text, size);
        std::free(text);
        return bytes;
    }
    ImageSurface image(90, 70);
    DrawEgg(image, settings);
    const int fd = memfd_create("png", 0);
    EXPECT_EQ(FailureOf(WritePng(image.image(), fd)), "");
    std::string bytes(size_t(lseek(fd, 0, SEEK_CUR)), '\0');
    EXPECT_EQ(pread(fd, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
    close(fd);
    return bytes;
}

struct stat StatusOf(const fs::path &path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path << ": " << std::strerror(errno);
    return status;
}

mode_t CurrentUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// Reads a FIFO on a thread until its writer closes it. Release() ends a reader whose writer
// never came, through the FIFO itself even where its name now leads elsewhere, so that no
// test waits for ever.
class FifoReader {
public:
    explicit FifoReader(const fs::path &path)
        : node_(open(path.c_str(), O_PATH | O_CLOEXEC)),
          self_("/proc/self/fd/" + std::to_string(node_)) {
        thread_ = std::thread([this] {
            const int fd = open(self_.c_str(), O_RDONLY | O_CLOEXEC);
            char buffer[65536];
            for (ssize_t n; fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0;)
                bytes_.append(buffer, size_t(n));
            if (fd >= 0)
                close(fd);
            done_ = true;
        });
    }
    ~FifoReader() { Release(); }
    // Waits for the reader to end and returns what it read.
    std::string Release() {
        while (!done_) {
            const int fd = open(self_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (thread_.joinable())
            thread_.join();
        if (node_ >= 0)
            close(node_);
        node_ = -1;
        return bytes_;
    }

private:
    int node_;
    std::string self_;
    std::string bytes_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// One kind of path. make() creates what the path names in dir and returns the argument, or
// nullopt when this machine does not allow it (mknod needs root).
struct PathKind {
    const char *name;
    std::function<std::optional<std::string>(const fs::path &dir)> make;
    int exitCode;
    const char *message;  // what stderr says, or "" for nothing
    // Where the written bytes are found afterwards: a file in dir, standard output, the FIFO,
    // or nowhere (a device, a failed run).
    enum class Bytes { kInFile, kStdout, kFifo, kNowhere } bytes;
    const char *file;                // kInFile: its name
    std::vector<std::string> after;  // the folder's names afterwards, sorted
};

std::optional<std::string> MakeNode(const fs::path &path, mode_t type, int major, int minor) {
    if (mknod(path.c_str(), type | 0666, makedev(major, minor)) != 0)
        return std::nullopt;
    return path.filename().string();
}

void WriteText(const fs::path &path, const std::string &text) {
    std::FILE *file = std::fopen(path.c_str(), "w");
    std::fputs(text.c_str(), file);
    std::fclose(file);
}

const std::string kLongName = std::string(250, 'n') + ".out";  // 254 characters

const PathKind kPathKinds[] = {
    {"a new file",
     [](const fs::path &) { return std::string("new.out"); },
     0,
     "",
     PathKind::Bytes::kInFile,
     "new.out",
     {"new.out"}},
    {"a 0600 file of another owner",
     [](const fs::path &dir) {
         WriteText(dir / "old.out", "old");
         chmod((dir / "old.out").c_str(), 0600);
         // Only root can give the file away; as anyone else the owner is this user anyway.
         (void)!chown((dir / "old.out").c_str(), 4321, 4322);
         return std::string("old.out");
     },
     0,
     "",
     PathKind::Bytes::kInFile,
     "old.out",
     {"old.out"}},
    {"a symlink to a 0640 file",
     [](const fs::path &dir) {
         WriteText(dir / "target.out", "old");
         chmod((dir / "target.out").c_str(), 0640);
         fs::create_symlink("target.out", dir / "link.out");
         return std::string("link.out");
     },
     0,
     "",
     PathKind::Bytes::kInFile,
     "target.out",
     {"link.out", "target.out"}},
    {"a symlink to a missing file in a folder",
     [](const fs::path &dir) {
         fs::create_directory(dir / "sub");
         fs::create_symlink("sub/made.out", dir / "link.out");
         return std::string("link.out");
     },
     0,
     "",
     PathKind::Bytes::kInFile,
     "sub/made.out",
     {"link.out", "sub"}},
    {"a copy of /dev/null",
     [](const fs::path &dir) { return MakeNode(dir / "null", S_IFCHR, 1, 3); },
     0,
     "",
     PathKind::Bytes::kNowhere,
     nullptr,
     {"null"}},
    {"a copy of /dev/full",
     [](const fs::path &dir) { return MakeNode(dir / "full", S_IFCHR, 1, 7); },
     2,
     "cannot write full: No space left on device",
     PathKind::Bytes::kNowhere,
     nullptr,
     {"full"}},
    {"a FIFO",
     [](const fs::path &dir) { return MakeNode(dir / "fifo", S_IFIFO, 0, 0); },
     0,
     "",
     PathKind::Bytes::kFifo,
     nullptr,
     {"fifo"}},
    {"-",
     [](const fs::path &) { return std::string("-"); },
     0,
     "",
     PathKind::Bytes::kStdout,
     nullptr,
     {}},
    {"/dev/stdout onto a file",
     [](const fs::path &) { return std::string("/dev/stdout"); },
     0,
     "",
     PathKind::Bytes::kStdout,
     nullptr,
     {}},
    {"a 254-character name",
     [](const fs::path &) { return kLongName; },
     0,
     "",
     PathKind::Bytes::kInFile,
     kLongName.c_str(),
     {kLongName}},
    {"a missing folder",
     [](const fs::path &) { return std::string("missing/x.out"); },
     2,
     "cannot write missing/x.out: No such file or directory",
     PathKind::Bytes::kNowhere,
     nullptr,
     {}},
    {"a folder",
     [](const fs::path &dir) {
         fs::create_directory(dir / "folder");
         return std::string("folder");
     },
     2,
     "cannot write folder: Is a directory",
     PathKind::Bytes::kNowhere,
     nullptr,
     {"folder"}},
};

TEST_F(EggRender, EveryKindOfPathIsWrittenByOneRule) {
    const mode_t newFileMode = 0666 & ~CurrentUmask();
    for (const std::string flag : {"--output", "--trace"}) {
        const std::string expected = ExpectedBytes(flag);
        for (const PathKind &kind : kPathKinds) {
            SCOPED_TRACE(flag + " onto " + kind.name);
            fs::remove_all(dir_);
            fs::create_directories(dir_);
            const std::optional<std::string> path = kind.make(dir_);
            if (!path) {
                std::printf("skipped %s onto %s: %s\n", flag.c_str(), kind.name,
                            std::strerror(errno));
                continue;
            }
            // What each node is before the run, to compare after it.
            std::vector<std::optional<struct stat>> before;
            for (const std::string &name : kind.after) {
                before.emplace_back();
                if (fs::exists(fs::symlink_status(dir_ / name)))
                    before.back() = StatusOf(dir_ / name);
            }
            struct stat fileBefore {};
            if (kind.file != nullptr && fs::exists(dir_ / kind.file))
                fileBefore = StatusOf(dir_ / kind.file);

            std::optional<FifoReader> reader;
            if (kind.bytes == PathKind::Bytes::kFifo)
                reader.emplace(dir_ / *path);
            std::vector<std::string> args = kSmallEgg;
            args.insert(args.end(), {flag, *path});
            const Result r = Run(args);
            const std::string fromFifo = reader ? reader->Release() : "";

            EXPECT_EQ(r.exitCode, kind.exitCode) << r.err;
            if (*kind.message == '\0')
                EXPECT_EQ(r.err, "");
            else
                EXPECT_EQ(r.err, std::string("egg-render: ") + kind.message + "\n");
            EXPECT_EQ(Files(), kind.after);
            for (size_t i = 0; i < kind.after.size(); ++i) {
                if (!before[i])
                    continue;
                const struct stat now = StatusOf(dir_ / kind.after[i]);
                EXPECT_EQ(now.st_mode, before[i]->st_mode) << kind.after[i];
                EXPECT_EQ(now.st_uid, before[i]->st_uid) << kind.after[i];
                EXPECT_EQ(now.st_gid, before[i]->st_gid) << kind.after[i];
                if (S_ISCHR(now.st_mode)) {
                    EXPECT_EQ(now.st_rdev, before[i]->st_rdev) << kind.after[i];
                }
            }
            switch (kind.bytes) {
                case PathKind::Bytes::kInFile: {
                    EXPECT_TRUE(ReadAll(dir_ / kind.file) == expected);
                    const struct stat now = StatusOf(dir_ / kind.file);
                    EXPECT_EQ(now.st_mode & 07777,
                              fileBefore.st_mode != 0 ? fileBefore.st_mode & 07777 : newFileMode);
                    if (fileBefore.st_mode != 0) {
                        EXPECT_EQ(now.st_uid, fileBefore.st_uid);
                        EXPECT_EQ(now.st_gid, fileBefore.st_gid);
                    }
                    break;
                }
                case PathKind::Bytes::kStdout:
                    EXPECT_TRUE(r.out == expected) << r.out.size() << " bytes";
                    break;
                case PathKind::Bytes::kFifo:
                    EXPECT_TRUE(fromFifo == expected) << fromFifo.size() << " bytes";
                    break;
                case PathKind::Bytes::kNowhere:
                    EXPECT_EQ(r.out, "");
                    break;
            }
        }
    }
}

// /dev/stdout leads through /proc to whatever standard output is, here a pipe.
TEST(EggRenderPipe, DevStdoutIsWrittenInPlace) {
    for (const std::string flag : {"--output", "--trace"}) {
        std::string command = "timeout 60 " EGG_RENDER;
        for (const std::string &arg : kSmallEgg)
            command += " " + arg;
        command += " " + flag + " /dev/stdout";
        int status = -1;
        const std::string bytes = ReadCommandOutput(command, &status);
        EXPECT_EQ(status, 0) << flag;
        EXPECT_TRUE(bytes == ExpectedBytes(flag)) << flag << ": " << bytes.size() << " bytes";
    }
}

// What a file holds after a run, in a word: "old" (what the case put there), "" (nothing),
// "picture", "trace" or "stats" (the small egg's), "png" (another whole PNG), "@TARGET" for a
// link, "folder".
std::string Kind(const fs::path &path) {
    const fs::file_status status = fs::symlink_status(path);
    if (fs::is_symlink(status))
        return "@" + fs::read_symlink(path).string();
    if (fs::is_directory(status))
        return "folder";
    const std::string bytes = ReadAll(path);
    static const std::string picture = ExpectedBytes("--output");
    static const std::string trace = ExpectedBytes("--trace");
    static const std::string stats =
        "cells 3600\nred_cells 2170\ngrid_pixels 3079\n"
        "red_grid_pixels 1855\n";
    for (const auto &[holds, kind] : {std::pair{std::string("old\n"), "old"},
                                      {std::string(), ""},
                                      {picture, "picture"},
                                      {trace, "trace"},
                                      {stats, "stats"}}) {
        if (bytes == holds)
            return kind;
    }
    RasterImage image(1, 1);
    if (!ReadPngFile(path.string(), image).is_error())
        return "png";
    return std::to_string(bytes.size()) + " other bytes";
}

// One run from sh and what it must leave.
struct DestinationCase {
    std::string before;   // sh, in the case's folder
    std::string command;  // sh there: $EGG is egg-render with the small egg's settings
    int exitCode;
    std::string message;  // all of stderr after "egg-render: ", or "" for nothing
    std::string out;      // what reaches standard output, as Kind tells it
    std::map<std::string, std::string> after;  // every name in the folder, and its Kind
};

// Each output has a file of its own, standard output takes at most one of them, and the
// journal's name is taken by none, however the paths reach them; every refusal names both
// parts in one line and leaves the folder as it was. The messages and exit codes of these runs
// are those of egg-render, kept here as its users meet them.
TEST_F(EggRender, EachOutputHasAPlaceOfItsOwn) {
    const std::string kStdout = " would both write to standard output\n";
    const std::string kSameFile = " would both write to the same file\n";
    const std::string kJournal =
        ": egg-render keeps the name .egg-placing-journal for its journal of the files it puts "
        "in place together\n";
    const std::string kFrames = "$EGG --frames 3 --alpha 2:4 ";
    const DestinationCase cases[] = {
        // One file, two outputs.
        {"",
         "$EGG --output x.out --trace x.out",
         2,
         "--output x.out and --trace x.out" + kSameFile,
         "",
         {}},
        {"",
         "$EGG --trace x.out --output ./x.out",
         2,
         "--output ./x.out and --trace x.out" + kSameFile,
         "",
         {}},
        {"echo old > old.out; ln -s old.out link.out",
         "$EGG --output old.out --trace link.out",
         2,
         "--output old.out and --trace link.out" + kSameFile,
         "",
         {{"old.out", "old"}, {"link.out", "@old.out"}}},
        {"echo old > old.out; ln old.out hard.out",
         "$EGG --output old.out --trace hard.out",
         2,
         "--output old.out and --trace hard.out" + kSameFile,
         "",
         {{"old.out", "old"}, {"hard.out", "old"}}},

        // Standard output, by name, by a path that leads there, or as the file the shell
        // redirected it to: the statistics go there too, and would be lost or mixed.
        {"", "$EGG --output - --stats", 2, "--output - and --stats" + kStdout, "", {}},
        {"", "$EGG --output - --stats >&-", 2, "--output - and --stats" + kStdout, "", {}},
        {"", "$EGG --output - --trace -", 2, "--output - and --trace -" + kStdout, "", {}},
        {"",
         "$EGG --output /dev/stdout --trace -",
         2,
         "--output /dev/stdout and --trace -" + kStdout,
         "",
         {}},
        {"",
         "$EGG --output /dev/stdout --trace - --stats",
         2,
         "--output /dev/stdout and --trace -" + kStdout,
         "",
         {}},
        {"",
         "$EGG --output /dev/stdout --stats",
         2,
         "--output /dev/stdout and --stats" + kStdout,
         "",
         {}},
        {"", "$EGG --trace - --stats", 2, "--trace - and --stats" + kStdout, "", {}},
        {"",
         "$EGG --trace /dev/stdout --stats",
         2,
         "--trace /dev/stdout and --stats" + kStdout,
         "",
         {}},
        {"",
         "$EGG --output tt.png --stats > tt.png",
         2,
         "--output tt.png and --stats" + kStdout,
         "",
         {{"tt.png", ""}}},
        {"",
         "$EGG --trace tt.txt --stats > tt.txt",
         2,
         "--trace tt.txt and --stats" + kStdout,
         "",
         {{"tt.txt", ""}}},
        {"echo old > x.png",
         "$EGG --output x.png --trace tt.txt --stats > tt.txt",
         2,
         "--trace tt.txt and --stats" + kStdout,
         "",
         {{"x.png", "old"}, {"tt.txt", ""}}},
        {"",
         kFrames + "--output a.gif --stats > a.gif",
         2,
         "--output a.gif and --stats" + kStdout,
         "",
         {{"a.gif", ""}}},
        {"",
         kFrames + "--output f%d.png --stats > f2.png",
         2,
         "--output f%d.png (frame 2, f2.png) and --stats" + kStdout,
         "",
         {{"f2.png", ""}}},
        {"ln -s /dev/stdout f1.png; ln -s /dev/stdout f2.png",
         kFrames + "--output f%d.png",
         2,
         "--output f%d.png: frames 1 and 2 (f1.png, f2.png)" + kStdout,
         "",
         {{"f1.png", "@/dev/stdout"}, {"f2.png", "@/dev/stdout"}}},

        // The journal's name, as given or where a link leads.
        {"",
         "$EGG --output x.png --trace .egg-placing-journal",
         2,
         "--trace .egg-placing-journal" + kJournal,
         "",
         {}},
        {"",
         "$EGG --output .egg-placing-journal",
         2,
         "--output .egg-placing-journal" + kJournal,
         "",
         {}},
        {"mkdir d",
         "$EGG --output d/.egg-placing-journal --trace t.txt",
         2,
         "--output d/.egg-placing-journal" + kJournal,
         "",
         {{"d", "folder"}}},
        {"ln -s .egg-placing-journal j.txt",
         "$EGG --output x.png --trace j.txt",
         2,
         "--trace j.txt" + kJournal,
         "",
         {{"j.txt", "@.egg-placing-journal"}}},
        {"ln -s .egg-placing-journal f1.png",
         kFrames + "--output f%d.png",
         2,
         "--output f%d.png (frame 1, f1.png)" + kJournal,
         "",
         {{"f1.png", "@.egg-placing-journal"}}},

        // One place each, standard output among them.
        {"echo old > x.png",
         "$EGG --output x.png --trace t.txt --stats",
         0,
         "",
         "stats",
         {{"x.png", "picture"}, {"t.txt", "trace"}}},
        {"", "$EGG --output - --trace t.txt", 0, "", "picture", {{"t.txt", "trace"}}},
        {"", "$EGG --trace - --output x.png", 0, "", "trace", {{"x.png", "picture"}}},
        {"", "$EGG --trace /dev/stdout", 0, "", "trace", {}},
        {"ln -s /dev/stdout f1.png",
         kFrames + "--output f%d.png",
         0,
         "",
         "png",
         {{"f0.png", "png"}, {"f1.png", "@/dev/stdout"}, {"f2.png", "png"}}},

        // A picture and a trace that both fail keep both old files; the trace, written out
        // first, tells.
        {"echo old > x.png; echo old > t.txt",
         "ulimit -f 1; $EGG --size 800x800 --output x.png --trace t.txt",
         2,
         "cannot write t.txt: File too large\n",
         "",
         {{"x.png", "old"}, {"t.txt", "old"}}},

        // Whatever bytes a name or a value holds, the message is one line a terminal shows as
        // it stands: controls, line breaks and bytes outside UTF-8 come as escapes.
        {"",
         "$EGG --output \"$(printf 'a\\302\\233[2J\\302\\205b\\342\\200\\250c\\342\\200\\251d"
         "\\233\\377\\303\\251\\033.jpg')\"",
         2,
         "--output a\\u009b[2J\\u0085b\\u2028c\\u2029d\\x9b\\xff\u00e9\\x1b.jpg: egg-render "
         "writes .png and .gif pictures, not .jpg\nTry 'egg-render --help'.\n",
         "",
         {}},
        {"",
         "$EGG --output \"$(printf 'no\\302\\205dir\\342\\200\\250')/x.png\"",
         2,
         "cannot write no\\u0085dir\\u2028/x.png: No such file or directory\n",
         "",
         {}},
    };
    const fs::path dir = dir_ / "case", errors = dir_ / "stderr", out = dir_ / "stdout";
    for (const DestinationCase &c : cases) {
        SCOPED_TRACE(c.command);
        fs::remove_all(dir);
        fs::create_directories(dir);
        int status = -1;
        ReadCommandOutput("cd '" + dir.string() + "' && { " + c.before + "\n:; }", &status);
        ASSERT_EQ(status, 0);
        ReadCommandOutput("cd '" + dir.string() + "' && EGG='timeout 60 " + RenderBinary() +
                              " --resolution 60 --size 90x70' && { " + c.command + "; } >'" +
                              out.string() + "' 2>'" + errors.string() + "'",
                          &status);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.exitCode) << status;
        EXPECT_EQ(ReadAll(errors), c.message.empty() ? "" : "egg-render: " + c.message);
        EXPECT_EQ(Kind(out), c.out);
        std::map<std::string, std::string> after;
        for (const fs::directory_entry &entry : fs::directory_iterator(dir))
            after.emplace(entry.path().filename().string(), Kind(entry.path()));
        EXPECT_EQ(after, c.after);
    }
}

// A run whose render would not end within the test's minute: only a failure before the render
// returns at all.
TEST_F(EggRender, AMissingFolderFailsBeforeTheRender) {
    for (const std::string flag : {"--output", "--trace"}) {
        const Result r = Run({"--resolution", "2000000000", flag, "missing/x", "--stats"});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err, "egg-render: cannot write missing/x: No such file or directory\n");
        EXPECT_EQ(r.out, "");
    }
}

// A tmpfs of 200 KB, mounted for one test; the test is skipped where mounting is not allowed.
class SmallFileSystem {
public:
    explicit SmallFileSystem(fs::path at) : at_(std::move(at)) {
        fs::create_directories(at_);
        mounted_ = mount("egg-test", at_.c_str(), "tmpfs", 0, "size=200k") == 0;
        if (!mounted_)
            error_ = std::strerror(errno);
    }
    ~SmallFileSystem() {
        if (mounted_)
            umount2(at_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string &error() const { return error_; }

private:
    fs::path at_;
    bool mounted_ = false;
    std::string error_;
};

TEST_F(EggRender, AFullDiskKeepsTheOldFileWhole) {
    SmallFileSystem small(dir_ / "small");
    if (!small.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here: " << small.error();
    const std::string old(150000, 'o');
    WriteText(dir_ / "small/trace.txt", old);
    // The default egg's trace is about ten megabytes.
    const Result r = Run({"--trace", "small/trace.txt"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "egg-render: cannot write small/trace.txt: No space left on device\n");
    EXPECT_TRUE(ReadAll(dir_ / "small/trace.txt") == old);
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir_ / "small"))
        names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"trace.txt"});
}

TEST_F(EggRender, SigtermWhileAPosterIsEncodedLeavesOnlyTheOldFile) {
    WriteText(dir_ / "poster.png", "old");
    const pid_t pid = StartRender({"--size", "16384x16384", "--output", "poster.png"}, dir_);
    ASSERT_GT(pid, 0);
    // The encoder has begun once the temporary holds bytes.
    int exitCode = 0;
    const bool signalled = SignalOnceWriting(pid, SIGTERM, &exitCode);
    ASSERT_TRUE(signalled) << "the run ended before its temporary was seen";
    EXPECT_EQ(exitCode, 128 + SIGTERM);
    EXPECT_EQ(ReadAll(dir_ / "poster.png"), "old");
    EXPECT_EQ(Files(), std::vector<std::string>{"poster.png"});
}

}  // namespace
