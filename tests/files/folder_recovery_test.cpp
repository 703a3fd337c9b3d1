// What a later run makes of what a killed run left in its folders, over real files: a set that
// spans two folders is put in place from either of them, or rolled back where it cannot be
// proven whole; the temporaries of runs that ended go, and everything else stays as it is.
#include "files/folder_recovery.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "files/placing_journal.h"
#include "files/temporary_names.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kOtherUser = 4321;

std::vector<std::string> reports;

void Collect(const std::string &line) {
    reports.push_back(line);
}

void Write(const fs::path &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string Read(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A temporary's name as a run that has ended gave it: the run's part is one that no live run
// holds.
std::string KilledRunsName(const std::string &target, const char *run = "000001") {
    std::string name = PlacingTemporaryName(target, "partial");
    return name.replace(name.size() - 13, 6, run);
}

struct FolderAt {
    fs::path path;
    struct stat status {};
};

// One file of a killed run's set: its folder (0 or 1), its name, and what is there.
struct File {
    int folder;
    std::string name;
    bool old;        // the old file is there
    bool placed;     // the temporary is in place already
    bool journaled;  // the journal names it
};

class FolderRecovery : public testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("egg-recovery-" + std::to_string(getpid()) + "-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        for (const char *name : {"d1", "d2"}) {
            fs::create_directories(root_ / name);
            FolderAt at{root_ / name};
            stat(at.path.c_str(), &at.status);
            folders_.push_back(at);
        }
        SetRecoveryReport(Collect);
        reports.clear();
    }
    void TearDown() override { fs::remove_all(root_); }

    // Leaves what a run that was killed while placing files leaves: the old files, the new
    // ones' temporaries or the new files in place, and the journal in the folders given.
    PlacingJournal Leave(const std::vector<File> &files, std::vector<int> journalIn) {
        PlacingJournal journal;
        int folders = 0;
        for (const File &file : files)
            folders = std::max(folders, file.folder + 1);
        for (int i = 0; i < folders; ++i) {
            const FolderAt &at = folders_[size_t(i)];
            journal.folders.push_back(
                {uint64_t(at.status.st_dev), uint64_t(at.status.st_ino), at.path.string()});
        }
        for (const File &file : files) {
            const fs::path folder = folders_[size_t(file.folder)].path;
            struct stat old {};
            if (file.old) {
                Write(folder / file.name, "old " + file.name);
                stat((folder / file.name).c_str(), &old);
            }
            const std::string temporary = KilledRunsName(file.name);
            Write(folder / temporary, "new " + file.name);
            chmod((folder / temporary).c_str(), 0644);
            struct stat made {};
            stat((folder / temporary).c_str(), &made);
            if (file.placed)
                fs::rename(folder / temporary, folder / file.name);
            if (file.journaled)
                journal.entries.push_back({uint64_t(file.folder), temporary, file.name,
                                           uint64_t(made.st_ino), uint64_t(made.st_size),
                                           file.old ? uint64_t(old.st_ino) : 0});
        }
        for (const int i : journalIn)
            Write(folders_[size_t(i)].path / PlacingJournalName(), EncodePlacingJournal(journal));
        return journal;
    }

    void Recover(int folder) {
        ErrorOr<std::shared_ptr<Folder>> opened = Folder::Open(folders_[size_t(folder)].path);
        ASSERT_FALSE(opened.is_error()) << opened.error().message();
        const ErrorOr<void> recovered =
            RecoverFolder(opened.value(), "d" + std::to_string(folder + 1));
        EXPECT_FALSE(recovered.is_error()) << recovered.error().message();
    }

    // Every name in both folders, with what it holds.
    std::map<std::string, std::string> Left() const {
        std::map<std::string, std::string> left;
        for (size_t i = 0; i < folders_.size(); ++i) {
            for (const auto &entry : fs::directory_iterator(folders_[i].path))
                left["d" + std::to_string(i + 1) + "/" + entry.path().filename().string()] =
                    entry.is_regular_file() ? Read(entry.path()) : "(not a file)";
        }
        return left;
    }

    fs::path root_;
    std::vector<FolderAt> folders_;
};

// A set of a picture in one folder and its trace in another, killed at each point of its
// placing, recovered from either folder: all new or all old, and nothing of the run left.
TEST_F(FolderRecovery, ASetAcrossTwoFoldersIsWholeAfterARunInEither) {
    struct Case {
        const char *name;
        bool picturePlaced;
        std::vector<int> journalIn;
        std::vector<int> recoverIn;
        bool allNew;
    };
    const Case kCases[] = {
        {"killed before any rename, recovered in the first folder", false, {0, 1}, {0}, true},
        {"killed before any rename, recovered in the second folder", false, {0, 1}, {1}, true},
        {"killed after the first rename, recovered in the first folder", true, {0, 1}, {0}, true},
        {"killed after the first rename, recovered in the second folder", true, {0, 1}, {1}, true},
        // A kill between the two journals: nothing was replaced yet. The second folder's run
        // finds only a killed run's temporary and removes it; the first folder's finds a set
        // that is not whole any more.
        {"killed between the two journals, the second folder first", false, {0}, {1, 0}, false},
        {"killed between the two journals, the first folder first", false, {0}, {0, 1}, true},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        for (const FolderAt &at : folders_) {
            for (const auto &entry : fs::directory_iterator(at.path))
                fs::remove(entry.path());
        }
        reports.clear();
        Leave({{0, "p.png", true, c.picturePlaced, true}, {1, "t.txt", true, false, true}},
              c.journalIn);
        for (const int folder : c.recoverIn)
            Recover(folder);
        const std::string what = c.allNew ? "new " : "old ";
        const std::map<std::string, std::string> wanted = {{"d1/p.png", what + "p.png"},
                                                           {"d2/t.txt", what + "t.txt"}};
        EXPECT_EQ(Left(), wanted);
        EXPECT_FALSE(reports.empty());
    }
}

// Only what the journal can prove to be the killed run's whole file is put in place; a set
// with anything else is rolled back, and what is not the run's own stays untouched.
TEST_F(FolderRecovery, ASetThatCannotBeProvenWholeIsRolledBackAndForeignFilesStay) {
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    struct Case {
        const char *name;
        std::function<void(const fs::path &dir, const PlacingJournal &)> after;
        std::map<std::string, std::string> wanted;  // besides the old a.png and b.png
        const char *report;
    };
    const Case kCases[] = {
        {"a temporary cut short",
         [](const fs::path &dir, const PlacingJournal &j) {
             fs::resize_file(dir / j.entries[1].temporary, 2);
         },
         {},
         "an interrupted run left files in d1 that are not whole; removed its 2 temporaries, "
         "and the old files stay"},
        {"a file written over the old one since",
         [](const fs::path &dir, const PlacingJournal &) {
             Write(dir / "newer", "newer b.png");
             fs::rename(dir / "newer", dir / "b.png");
         },
         {{"d1/b.png", "newer b.png"}},
         "an interrupted run left files in d1 that are not whole; removed its 2 temporaries, "
         "and the old files stay"},
        {"a folder where an old file was",
         [](const fs::path &dir, const PlacingJournal &) {
             fs::remove(dir / "b.png");
             fs::create_directory(dir / "b.png");
         },
         {{"d1/b.png", "(not a file)"}},
         "an interrupted run left files in d1 that are not whole; removed its 2 temporaries, "
         "and the old files stay"},
        {"a temporary that is another user's",
         [](const fs::path &dir, const PlacingJournal &j) {
             EXPECT_EQ(chown((dir / j.entries[1].temporary).c_str(), kOtherUser, kOtherUser), 0);
         },
         {{"d1/{b}", "new b.png"}},
         "the journal of an interrupted run in d1 names 1 file that is not its temporary; left "
         "them as they are"},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = folders_[0].path;
        for (const auto &entry : fs::directory_iterator(dir))
            fs::remove_all(entry.path());
        reports.clear();
        std::vector<File> files = {{0, "a.png", true, false, true},
                                   {0, "b.png", true, false, true}};
        const PlacingJournal journal = Leave(files, {0});
        c.after(dir, journal);
        Recover(0);
        std::map<std::string, std::string> wanted = {{"d1/a.png", "old a.png"},
                                                     {"d1/b.png", "old b.png"}};
        for (const auto &[name, holds] : c.wanted)
            wanted[name == "d1/{b}" ? "d1/" + journal.entries[1].temporary : name] = holds;
        EXPECT_EQ(Left(), wanted);
        EXPECT_NE(std::find(reports.begin(), reports.end(), c.report), reports.end())
            << testing::PrintToString(reports);
    }
}

// The temporaries of runs that ended go; those of a live run, of another user, of another
// machine, and the user's own files, stay.
TEST_F(FolderRecovery, OnlyTheTemporariesOfRunsThatEndedGo) {
    const fs::path dir = folders_[0].path;
    // A live run: another process holding its mark, as egg-render does while it runs.
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t live = fork();
    if (live == 0) {
        // Its own opening of the user's lock file, as another process has.
        ErrorOr<std::shared_ptr<Folder>> folder = PrivateFolder();
        ErrorOr<SystemFile> locks = folder.is_error()
                                        ? ErrorOr<SystemFile>(folder.error())
                                        : OpenLockFile(*folder.value(), "egg-render.locks");
        ErrorOr<bool> marked =
            locks.is_error() ? ErrorOr<bool>(false) : TryLockByte(locks.value(), 2);
        const char ok = !marked.is_error() && marked.value() ? 'y' : 'n';
        (void)!write(ready[1], &ok, 1);
        close(done[1]);
        char wait;
        (void)!read(done[0], &wait, 1);
        _exit(0);
    }
    char ok = 'n';
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y') << "another process cannot hold a run's mark";
    const std::string ended = KilledRunsName("f000.png");
    const std::string whole = KilledRunsName("f001.png");
    const std::string living = KilledRunsName("f002.png", "000002");
    std::string elsewhere = ended;
    elsewhere.replace(elsewhere.size() - 18, 4, "zzzz");
    const std::string mine = PlacingTemporaryName("f003.png", "partial");
    for (const std::string &name :
         {ended, whole, living, elsewhere, mine, std::string(".f004.png.egg-partial-k3x9q2"),
          std::string("notes.txt")})
        Write(dir / name, "bytes");
    Recover(0);
    close(done[1]);
    waitpid(live, nullptr, 0);
    for (const int fd : {ready[0], ready[1], done[0]})
        close(fd);
    std::map<std::string, std::string> wanted;
    for (const std::string &name :
         {living, elsewhere, mine, std::string(".f004.png.egg-partial-k3x9q2"),
          std::string("notes.txt")})
        wanted["d1/" + name] = "bytes";
    EXPECT_EQ(Left(), wanted);
    EXPECT_EQ(reports,
              std::vector<std::string>{"removed 2 temporaries that an interrupted run left in d1"});
}

}  // namespace
