// egg-render in a folder that another user has prepared: journals of placing that are not the
// running user's, or not journals at all, and a lock held on the folder. Each case runs the
// real binary from sh, as root or as a user that the suite makes and removes, and then looks
// at every file there: nothing that was there is renamed, removed or changed, no run waits
// for the other user, and the run does its own work or says plainly why it cannot.
#include <fcntl.h>
#include <fnmatch.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "files/placing_journal.h"
#include "tests/programs/render_run.h"

namespace {

const char *const kSmall = "--resolution 60 --size 90x70";

// The users a case may need besides root, made for the suite and removed after it.
struct User {
    std::string name;
    uid_t uid = 0;
};
User other, second;

std::optional<User> MakeUser(const std::string &name) {
    int status = -1;
    ReadCommandOutput(
        "userdel " + name + " >/dev/null 2>&1; useradd -M -N -s /bin/false " + name + " 2>&1",
        &status);
    const passwd *entry = getpwnam(name.c_str());
    if (status != 0 || entry == nullptr)
        return std::nullopt;
    return User{name, entry->pw_uid};
}

void RemoveUser(const User &user) {
    if (user.name.empty())
        return;
    ReadCommandOutput("userdel " + user.name + " >/dev/null 2>&1");
    fs::remove_all("/tmp/egg-render-" + std::to_string(user.uid));
}

void WriteText(const fs::path &path, const std::string &text, uid_t owner = 0) {
    std::FILE *file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    ASSERT_EQ(lchown(path.c_str(), owner, owner), 0);
}

std::string FrameName(int frame) {
    return (frame < 10 ? "f0" : "f") + std::to_string(frame) + ".png";
}

struct stat StatusOf(const fs::path &path) {
    struct stat status {};
    lstat(path.c_str(), &status);
    return status;
}

// A journal entry as an attacker writes it: a file that exists there, given as a temporary.
struct Named {
    std::string temporary;
    std::string name;
    bool realSize = true;  // the temporary's own size, or 0
};

// The journal of the earlier releases, with a valid check line.
std::string OldJournal(const fs::path &dir, const std::vector<Named> &entries) {
    std::string text = "egg placing journal 1\n" + std::to_string(entries.size()) + "\n";
    for (const Named &e : entries) {
        const struct stat status = StatusOf(dir / e.temporary);
        text += std::to_string(status.st_ino) + " " +
                std::to_string(e.realSize ? status.st_size : 0) + " " +
                std::to_string(e.temporary.size()) + ":" + e.temporary + " " +
                std::to_string(e.name.size()) + ":" + e.name + "\n";
    }
    const uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(text.data()),
                            uInt(text.size()));
    char check[32];
    std::snprintf(check, sizeof check, "check %08" PRIx32 "\n", uint32_t(crc));
    return text + check;
}

std::string NewJournal(const fs::path &dir, const std::vector<Named> &entries) {
    const struct stat folder = StatusOf(dir);
    PlacingJournal journal{{{uint64_t(folder.st_dev), uint64_t(folder.st_ino), dir.string()}}, {}};
    for (const Named &e : entries) {
        const struct stat status = StatusOf(dir / e.temporary);
        journal.entries.push_back({0, e.temporary, e.name, uint64_t(status.st_ino),
                                   e.realSize ? uint64_t(status.st_size) : 0, 0});
    }
    return EncodePlacingJournal(journal);
}

// Writes the journal, by both forms of it, under the names that the runs of user look for.
void PlaceJournals(const fs::path &dir, const std::vector<Named> &entries, uid_t owner,
                   uid_t forUser) {
    WriteText(dir / ".egg-placing-journal", OldJournal(dir, entries), owner);
    WriteText(dir / (".egg-placing-journal-" + std::to_string(forUser)), NewJournal(dir, entries),
              owner);
}

// Makes a node of the kind under both journal names.
void PlaceNodes(const fs::path &dir, const std::function<void(const fs::path &)> &make) {
    for (const std::string name : {".egg-placing-journal", ".egg-placing-journal-0"})
        make(dir / name);
}

struct HostileCase {
    std::string name;
    mode_t folderMode;
    uid_t folderOwner;
    std::function<void(const fs::path &dir)> before;
    // sh, in the case's folder: $EGG is egg-render, $SMALL the small egg's settings, $OTHER
    // and $SECOND run what follows as the two users.
    std::string command;
    int exitCode;
    std::string message;         // all of stderr, as an fnmatch pattern
    std::set<std::string> made;  // the files that the run adds; all else stays as it was
};

std::vector<HostileCase> Cases() {
    std::vector<HostileCase> cases;
    cases.push_back(
        {"another user's journal that renames their file over root's",
         01777,
         0,
         [](const fs::path &dir) {
             WriteText(dir / "service.conf", "root's settings\n");
             WriteText(dir / "evil", "the other user's settings\n", other.uid);
             PlaceJournals(dir, {{"evil", "service.conf"}}, other.uid, 0);
         },
         "$EGG $SMALL --output x.png",
         0,
         "egg-render: left ./.egg-placing-journal-0 as it is: owned by another user, so not a "
         "journal of this user's runs\n",
         {"x.png"}});
    cases.push_back({"another user's journal that gives root's file as a temporary",
                     01777,
                     0,
                     [](const fs::path &dir) {
                         WriteText(dir / "root.log", "root's log\n");
                         WriteText(dir / "a", "a\n", other.uid);
                         PlaceJournals(dir, {{"root.log", "b", false}, {"a", "c"}}, other.uid, 0);
                     },
                     "$EGG $SMALL --output x.png",
                     0,
                     "egg-render: left * as it is: owned by another user*",
                     {"x.png"}});
    cases.push_back({"another user's journal that gives a second user's files as temporaries",
                     01777,
                     0,
                     [](const fs::path &dir) {
                         WriteText(dir / "thesis.txt", "the thesis\n", second.uid);
                         WriteText(dir / "notes.txt", "the notes\n", second.uid);
                         PlaceJournals(dir, {{"thesis.txt", "t", false}, {"notes.txt", "n", false}},
                                       other.uid, second.uid);
                     },
                     "$SECOND $EGG $SMALL --output x.png",
                     0,
                     "egg-render: left * as it is: owned by another user*",
                     {"x.png"}});
    cases.push_back({"a chain of renames in the user's own journal",
                     0755,
                     0,
                     [](const fs::path &dir) {
                         for (const char *name : {"a", "b", "c"})
                             WriteText(dir / name, std::string("file ") + name + "\n");
                         PlaceJournals(dir, {{"a", "b"}, {"b", "c"}}, 0, 0);
                     },
                     "$EGG $SMALL --output x.png",
                     0,
                     "egg-render: left ./.egg-placing-journal-0 as it is: not a journal of this "
                     "program's, so not a journal of this user's runs\n",
                     {"x.png"}});
    cases.push_back({"a FIFO in the journal's place",
                     01777,
                     0,
                     [](const fs::path &dir) {
                         PlaceNodes(dir, [](const fs::path &p) { mkfifo(p.c_str(), 0666); });
                     },
                     "$EGG $SMALL --output x.png",
                     0,
                     "egg-render: left ./.egg-placing-journal-0 as it is: a FIFO, a socket or a "
                     "device, so not a journal of this user's runs\n",
                     {"x.png"}});
    cases.push_back({"a journal of a gigabyte, under an address space limit",
                     0755,
                     0,
                     [](const fs::path &dir) {
                         PlaceNodes(dir, [](const fs::path &p) {
                             WriteText(p, "egg placing journal 1\n");
                             fs::resize_file(p, uintmax_t(1) << 30);
                         });
                     },
                     "ulimit -v 1000000; $EGG $SMALL --output x.png",
                     0,
                     "egg-render: left ./.egg-placing-journal-0 as it is: larger than a journal "
                     "can be, so not a journal of this user's runs\n",
                     {"x.png"}});
    cases.push_back({"a symlink in the journal's place",
                     01777,
                     0,
                     [](const fs::path &dir) {
                         WriteText(dir / "service.conf", "root's settings\n");
                         PlaceNodes(
                             dir, [](const fs::path &p) { fs::create_symlink("service.conf", p); });
                     },
                     "$EGG $SMALL --output x.png --trace x.txt",
                     2,
                     "egg-render: left ./.egg-placing-journal-0 as it is: a symlink, so not a "
                     "journal of this user's runs\negg-render: cannot write x.png: the journal's "
                     "name, ./.egg-placing-journal-0, is taken by a file that is not a journal of "
                     "this user's runs\n",
                     {}});
    cases.push_back({"a folder in the journal's place",
                     01777,
                     0,
                     [](const fs::path &dir) {
                         PlaceNodes(dir, [](const fs::path &p) { fs::create_directory(p); });
                     },
                     "$EGG $SMALL --output x.png",
                     0,
                     "egg-render: left ./.egg-placing-journal-0 as it is: a folder, so not a "
                     "journal of this user's runs\n",
                     {"x.png"}});
    cases.push_back({"a journal of the user's own that the user may not read",
                     0755,
                     1,
                     [](const fs::path &dir) {
                         WriteText(dir / "a", "a\n", other.uid);
                         PlaceJournals(dir, {{"a", "b"}}, other.uid, other.uid);
                         for (const auto &entry : fs::directory_iterator(dir))
                             chmod(entry.path().c_str(), 0);
                     },
                     "$OTHER $EGG $SMALL --output x.png",
                     0,
                     "egg-render: left ./.egg-placing-journal-* as it is: Permission denied, so "
                     "not a journal of this user's runs\n",
                     {"x.png"}});
    // A lock that any reader of the folder can take on it holds no run back.
    cases.push_back({"another user holding a lock on the folder",
                     01777,
                     0,
                     nullptr,
                     "$OTHER sh -c 'exec 9<.; flock 9; : > held; exec sleep 30' & holder=$!; "
                     "until [ -e held ]; do sleep 0.05; done; "
                     "$EGG $SMALL --output p.png --trace p.txt; status=$?; kill $holder; "
                     "rm held; exit $status",
                     0,
                     "",
                     {"p.png", "p.txt"}});
    return cases;
}

struct FileState {
    std::string bytes;
    struct stat status {};
};

std::map<std::string, FileState> FilesIn(const fs::path &dir) {
    std::map<std::string, FileState> files;
    for (const auto &entry : fs::directory_iterator(dir)) {
        FileState state;
        state.status = StatusOf(entry.path());
        if (S_ISREG(state.status.st_mode) && state.status.st_size < (1 << 20))
            state.bytes = ReadAll(entry.path());
        files.emplace(entry.path().filename().string(), state);
    }
    return files;
}

class HostileFolder : public EggRender {
protected:
    static void SetUpTestSuite() {
        if (geteuid() != 0)
            return;
        other = MakeUser("eggjournalone").value_or(User{});
        second = MakeUser("eggjournaltwo").value_or(User{});
    }
    static void TearDownTestSuite() {
        RemoveUser(other);
        RemoveUser(second);
    }
};

TEST_F(HostileFolder, LeavesEveryFileThatIsNotTheRunsOwnAsItWas) {
    if (geteuid() != 0 || other.uid == 0 || second.uid == 0)
        GTEST_SKIP() << "the cases need root and two users that root makes";
    const fs::path errors = dir_ / "stderr";
    for (const HostileCase &c : Cases()) {
        SCOPED_TRACE(c.name);
        const fs::path dir = dir_ / "case";
        fs::remove_all(dir);
        fs::create_directories(dir);
        ASSERT_EQ(chown(dir.c_str(), c.folderOwner == 0 ? 0 : other.uid, 0), 0);
        ASSERT_EQ(chmod(dir.c_str(), c.folderMode), 0);
        if (c.before)
            c.before(dir);
        const std::map<std::string, FileState> before = FilesIn(dir);

        const std::string as = "setpriv --clear-groups --reuid=";
        int status = -1;
        ReadCommandOutput("cd '" + dir.string() + "' && EGG='timeout -k 5 20 " + RenderBinary() +
                              "' SMALL='" + kSmall + "' OTHER='" + as + std::to_string(other.uid) +
                              " --regid=" + std::to_string(other.uid) + "' SECOND='" + as +
                              std::to_string(second.uid) +
                              " --regid=" + std::to_string(second.uid) + "' && { " + c.command +
                              "; } 2>'" + errors.string() + "'",
                          &status);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
        const std::string err = ReadAll(errors);
        EXPECT_EQ(fnmatch(c.message.c_str(), err.c_str(), 0), 0) << err;

        const std::map<std::string, FileState> after = FilesIn(dir);
        std::set<std::string> names, wanted(c.made);
        for (const auto &[name, state] : before)
            wanted.insert(name);
        for (const auto &[name, state] : after)
            names.insert(name);
        EXPECT_EQ(names, wanted);
        for (const auto &[name, was] : before) {
            const auto now = after.find(name);
            if (now == after.end())
                continue;
            EXPECT_EQ(now->second.status.st_ino, was.status.st_ino) << name;
            EXPECT_EQ(now->second.status.st_uid, was.status.st_uid) << name;
            EXPECT_TRUE(now->second.bytes == was.bytes) << name << " changed";
        }
    }
}

}  // namespace

namespace {

// Runs of one user take turns in a folder that the user may write but not read, which has no
// lock of its own to take: each leaves a whole set of frames, and none finishes another's.
TEST_F(HostileFolder, RunsOfOneUserTakeTurnsInAFolderTheyMayNotRead) {
    if (geteuid() != 0 || other.uid == 0)
        GTEST_SKIP() << "the case needs root and a user that root makes";
    constexpr int kRuns = 6;
    const auto frames = [](int run) {
        return std::string(kSmall) + " --frames 30 --alpha 2:" + std::to_string(3 + run) +
               " --output f%02d.png";
    };
    std::vector<std::vector<std::string>> references(kRuns);
    for (int run = 0; run < kRuns; ++run) {
        const fs::path ref = dir_ / ("ref" + std::to_string(run));
        fs::create_directories(ref);
        int status = -1;
        ReadCommandOutput("cd '" + ref.string() + "' && " + RenderBinary() + " " + frames(run),
                          &status);
        ASSERT_EQ(status, 0);
        for (int i = 0; i < 30; ++i)
            references[size_t(run)].push_back(ReadAll(ref / FrameName(i)));
    }
    const fs::path dir = dir_ / "closed";
    fs::create_directories(dir);
    ASSERT_EQ(chown(dir.c_str(), other.uid, other.uid), 0);
    ASSERT_EQ(chmod(dir.c_str(), 0300), 0);
    const std::string as = "setpriv --clear-groups --reuid=" + std::to_string(other.uid) +
                           " --regid=" + std::to_string(other.uid) + " ";
    int mixed = 0, failed = 0;
    for (int round = 0; round < 5; ++round) {
        std::string all = "cd '" + dir.string() + "' || exit 1;";
        for (int run = 0; run < kRuns; ++run)
            all += " { " + as + "timeout -k 5 60 " + RenderBinary() + " " + frames(run) + " 2>>'" +
                   (dir_ / "errors").string() + "' || echo failed; } &";
        const std::string said = ReadCommandOutput(all + " wait");
        failed += said.empty() ? 0 : 1;
        std::vector<std::string> now;
        for (int i = 0; i < 30; ++i)
            now.push_back(ReadAll(dir / FrameName(i)));
        mixed += std::count(references.begin(), references.end(), now) == 0 ? 1 : 0;
    }
    EXPECT_EQ(mixed, 0) << "rounds of 5 that left frames of several runs, or no run's";
    EXPECT_EQ(failed, 0) << "rounds with a run that failed";
    EXPECT_EQ(ReadAll(dir_ / "errors"), "");
}

}  // namespace
