#include "os/output_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "os/descriptor.h"
#include "os/posix/placing_journal.h"
#include "os/posix/temporaries.h"
#include "os/signals.h"

namespace {

constexpr int kMaxSymlinkHops = 40;
constexpr int kNameAttempts = 100;
// The access list, kept on a replaced file as cp --preserve keeps it.
constexpr const char *kAccessList = "system.posix_acl_access";

Error Reason(int error) {
    return Error(std::strerror(error));
}

// --- Folders, shared by the files in them: a thousand frames hold one descriptor of their
// folder, and it is synced once for all of them.

struct Folder {
    explicit Folder(int fd) : fd(fd) {}
    ~Folder() { close(fd); }
    const int fd;                     // opened with O_PATH
    std::atomic<bool> placed{false};  // a file was put in place since the last sync
};

std::shared_ptr<Folder> ShareFolder(int fd) {
    static std::mutex lock;
    static std::map<std::pair<dev_t, ino_t>, std::weak_ptr<Folder>> open;
    struct stat status {};
    if (fstat(fd, &status) != 0)
        return std::make_shared<Folder>(fd);
    const std::lock_guard guard(lock);
    std::weak_ptr<Folder> &slot = open[{status.st_dev, status.st_ino}];
    if (std::shared_ptr<Folder> shared = slot.lock()) {
        close(fd);
        return shared;
    }
    std::erase_if(open, [](const auto &entry) { return entry.second.expired(); });
    std::shared_ptr<Folder> folder = std::make_shared<Folder>(fd);
    open[{status.st_dev, status.st_ino}] = folder;
    return folder;
}

// A temporary's name says whose it is and what: ".egg.png.egg-partial-k3x9q2" is being
// written and may be incomplete; ".egg.png.egg-whole-k3x9q2" is a whole new egg.png, left
// only where the process was killed between its two last steps. A clash costs an attempt.
std::string TemporaryName(const std::string &target, const char *what) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<unsigned> counter{0};
    unsigned char bytes[6];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != ssize_t(sizeof bytes)) {
        const unsigned mixed = unsigned(getpid()) * 2654435761u + ++counter * 40503u;
        for (size_t i = 0; i < sizeof bytes; ++i)
            bytes[i] = (unsigned char)(mixed >> (i * 5 % 32));
    }
    std::string suffix = std::string(".egg-") + what + "-";
    for (const unsigned char b : bytes)
        suffix += kLetters[b % (sizeof kLetters - 1)];
    const size_t room = NAME_MAX - 1 - suffix.size();
    return "." + target.substr(0, room) + suffix;
}

// --- What a path names.

struct Target {
    enum class What { kMissing, kRegular, kInPlace, kDescriptor } what = What::kMissing;
    int folder = -1;        // kMissing, kRegular: the folder, opened with O_PATH (the caller's)
    std::string name;       // kMissing, kRegular: the name in it
    struct stat status {};  // kRegular
    std::string path;       // kInPlace: the path to open
    int descriptor = -1;    // kDescriptor
};

ErrorOr<void> ReadLinkAt(int folder, const std::string &name, std::string &link) {
    char buffer[PATH_MAX];
    const ssize_t n = readlinkat(folder, name.c_str(), buffer, sizeof buffer);
    if (n < 0)
        return Reason(errno);
    if (size_t(n) == sizeof buffer)
        return Reason(ENAMETOOLONG);
    link.assign(buffer, size_t(n));
    return {};
}

// The descriptor that name in folder (a folder of /proc) stands for, where it is one this
// process was given: folder is its own descriptor table, and the descriptor outlives exec.
// The descriptors the process opens itself are all closed on exec, and a path to one of them
// is left to name what it names.
std::optional<int> OwnDescriptor(int folder, const std::string &name) {
    int number = -1;
    const char *end = name.data() + name.size();
    if (name.empty() || name.size() > 9 || std::from_chars(name.data(), end, number).ptr != end)
        return std::nullopt;
    std::string table;
    if (ReadLinkAt(AT_FDCWD, "/proc/self/fd/" + std::to_string(folder), table).is_error())
        return std::nullopt;
    const std::string self = "/proc/" + std::to_string(getpid());
    if (table != self + "/fd" && table != self + "/task/" + std::to_string(gettid()) + "/fd")
        return std::nullopt;
    const int flags = fcntl(number, F_GETFD);
    if (flags < 0 || (flags & FD_CLOEXEC) != 0)
        return std::nullopt;
    return number;
}

// Follows the symlinks of path to what it finally names. A folder inside /proc ends the walk:
// its links (/proc/self/fd/1, which /dev/stdout names) lead to open files, pipes and
// terminals that are written in place, through the descriptor itself where it is one of ours.
ErrorOr<void> FindTarget(const std::string &path, Target &target) {
    std::string current = path;
    for (int hop = 0; hop <= kMaxSymlinkHops; ++hop) {
        const size_t slash = current.rfind('/');
        // The kernel resolves the folder part, ".." after a symlink included; it is kept as
        // written, so that a relative link target can be put after it.
        const std::string prefix = slash == std::string::npos ? "" : current.substr(0, slash + 1);
        std::string name = current.substr(prefix.size());
        if (name.empty())
            name = ".";
        const int folder =
            open(prefix.empty() ? "." : prefix.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            return Reason(errno);
        struct statfs fileSystem {};
        if (fstatfs(folder, &fileSystem) == 0 && fileSystem.f_type == PROC_SUPER_MAGIC) {
            const std::optional<int> descriptor = OwnDescriptor(folder, name);
            close(folder);
            if (descriptor) {
                target.what = Target::What::kDescriptor;
                target.descriptor = *descriptor;
            } else {
                target.what = Target::What::kInPlace;
                target.path = current;
            }
            return {};
        }
        struct stat status {};
        if (fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            const int error = errno;
            if (error != ENOENT) {
                close(folder);
                return Reason(error);
            }
            target.what = Target::What::kMissing;
            target.folder = folder;
            target.name = name;
            return {};
        }
        if (S_ISLNK(status.st_mode)) {
            std::string link;
            const ErrorOr<void> read = ReadLinkAt(folder, name, link);
            close(folder);
            TRY(read);
            current = link.front() == '/' ? link : prefix + link;
            continue;
        }
        if (S_ISREG(status.st_mode)) {
            target.what = Target::What::kRegular;
            target.folder = folder;
            target.name = name;
            target.status = status;
            return {};
        }
        close(folder);
        if (S_ISDIR(status.st_mode))
            return Reason(EISDIR);
        target.what = Target::What::kInPlace;
        target.path = current;
        return {};
    }
    return Reason(ELOOP);
}

// Whether a file may be replaced, or made, in the folder: the folder must take a new name,
// and an existing file must be one the user may write.
ErrorOr<void> CheckReplaceable(int folder, const std::string &name, bool exists) {
    if (faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) != 0)
        return Reason(errno);
    if (exists && faccessat(folder, name.c_str(), W_OK, AT_EACCESS) != 0)
        return Reason(errno);
    return {};
}

std::optional<OutputDestination> DestinationOfOpenFile(int fd, const std::string &name = {}) {
    struct stat status {};
    if (fstat(fd, &status) != 0)
        return std::nullopt;
    return OutputDestination{status.st_dev, status.st_ino, name};
}

// Gives the temporary fd the access list of name in folder, if it has one.
ErrorOr<void> CopyAccessList(int folder, const std::string &name, int fd) {
    const std::string path = "/proc/self/fd/" + std::to_string(folder) + "/" + name;
    std::vector<char> list;
    ssize_t size = -1;
    while (size < 0) {  // the list may grow between asking its size and reading it
        const ssize_t needed = lgetxattr(path.c_str(), kAccessList, nullptr, 0);
        if (needed < 0)
            return errno == ENODATA || errno == ENOTSUP ? ErrorOr<void>() : Reason(errno);
        list.resize(size_t(needed));
        size = lgetxattr(path.c_str(), kAccessList, list.data(), list.size());
        if (size < 0 && errno != ERANGE)
            return Reason(errno);
    }
    if (fsetxattr(fd, kAccessList, list.data(), size_t(size), 0) != 0)
        return Reason(errno);
    return {};
}

int SyncData(int fd) {
    while (fdatasync(fd) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

// --- Placing several files as one, and finishing what an interrupted placing left.

void DefaultRecoveryReport(const std::string &line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}
std::atomic<void (*)(const std::string &)> recoveryReport{DefaultRecoveryReport};

// A folder held for placing: runs that place files in one folder, and the recovery of its
// journal, take turns. A folder the user may not read cannot be locked, and is not.
class FolderLock {
public:
    explicit FolderLock(int folder) : fd_(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        while (fd_ >= 0 && flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~FolderLock() {
        if (fd_ >= 0)
            close(fd_);
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

private:
    const int fd_;
};

int SyncFolderNow(int folder) {
    const int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno == EACCES ? 0 : errno;
    const int synced = fsync(fd) == 0 ? 0 : errno;
    close(fd);
    return synced;
}

ErrorOr<std::string> ReadWhole(int folder, const char *name) {
    const int fd = openat(folder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return Reason(errno);
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            close(fd);
            return Reason(error);
        }
        if (n == 0)
            break;
        text.append(buffer, size_t(n));
    }
    close(fd);
    return text;
}

std::string Counted(size_t count, const char *one, const char *many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Finishes the placing that the journal in folder records, if there is one: where each of its
// temporaries is there whole, or already in place, the rest go in place; otherwise the
// temporaries go and the files they were to replace stay. shown names the folder in messages.
// The caller holds the folder's lock where locked says so.
ErrorOr<void> RecoverFolder(int folder, const std::string &shown, bool locked = false) {
    struct stat status {};
    if (fstatat(folder, kPlacingJournalName, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? ErrorOr<void>() : Reason(errno);
    std::optional<FolderLock> lock;
    if (!locked)
        lock.emplace(folder);
    const HeldSignals held;
    // Another run may have finished it while this one waited for the lock.
    if (fstatat(folder, kPlacingJournalName, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? ErrorOr<void>() : Reason(errno);
    const ErrorOr<std::string> text = ReadWhole(folder, kPlacingJournalName);
    if (text.is_error())
        return text.error();
    const std::string journal = shown + "/" + kPlacingJournalName;
    const std::optional<std::vector<PlacingJournalEntry>> entries =
        DecodePlacingJournal(text.value());
    if (!entries) {
        // Cut short before it was synced, so before any of its renames.
        if (unlinkat(folder, kPlacingJournalName, 0) != 0 && errno != ENOENT)
            return Error("cannot remove " + journal + ": " + std::strerror(errno));
        recoveryReport.load()("an interrupted run left an incomplete journal in " + shown +
                              ", from before it replaced any file; removed it");
        return {};
    }
    enum class Found { kWhole, kPlaced, kNotWhole };
    std::vector<Found> found;
    bool allWhole = true;
    size_t placed = 0;
    for (const PlacingJournalEntry &entry : *entries) {
        struct stat temporary {};
        struct stat target {};
        if (fstatat(folder, entry.temporary.c_str(), &temporary, AT_SYMLINK_NOFOLLOW) == 0) {
            const bool whole = S_ISREG(temporary.st_mode) && temporary.st_ino == entry.inode &&
                               uint64_t(temporary.st_size) == entry.size;
            found.push_back(whole ? Found::kWhole : Found::kNotWhole);
        } else if (fstatat(folder, entry.name.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0 &&
                   target.st_ino == entry.inode) {
            found.push_back(Found::kPlaced);
            ++placed;
        } else {
            found.push_back(Found::kNotWhole);
        }
        allWhole = allWhole && found.back() != Found::kNotWhole;
    }
    size_t moved = 0;
    for (size_t i = 0; i < entries->size(); ++i) {
        const PlacingJournalEntry &entry = (*entries)[i];
        if (found[i] == Found::kPlaced)
            continue;
        // Only a temporary of the journal's own file is removed, never a file of that name
        // made since.
        if (found[i] == Found::kNotWhole) {
            struct stat temporary {};
            if (fstatat(folder, entry.temporary.c_str(), &temporary, AT_SYMLINK_NOFOLLOW) != 0 ||
                temporary.st_ino != entry.inode)
                continue;
        }
        if (allWhole) {
            if (renameat(folder, entry.temporary.c_str(), folder, entry.name.c_str()) != 0)
                return Error("cannot finish " + journal + ": " + std::strerror(errno));
        } else if (unlinkat(folder, entry.temporary.c_str(), 0) != 0) {
            return Error("cannot roll back " + journal + ": " + std::strerror(errno));
        }
        ++moved;
    }
    if (const int error = SyncFolderNow(folder); error != 0)
        return Error("cannot finish " + journal + ": " + std::strerror(error));
    if (unlinkat(folder, kPlacingJournalName, 0) != 0 && errno != ENOENT)
        return Error("cannot remove " + journal + ": " + std::strerror(errno));
    if (allWhole && moved == 0)
        return {};  // all had gone in place; only the journal's removal was lost
    std::string line;
    if (allWhole) {
        line = "an interrupted run had put " + std::to_string(placed) + " of " +
               Counted(entries->size(), "file", "files") + " in place in " + shown +
               "; the other " + std::to_string(moved) + " are now in place too";
    } else {
        line =
            "an interrupted run left files in " + shown + " that are not whole; removed its " +
            Counted(moved, "temporary", "temporaries") +
            (placed == 0 ? ", and the old files stay"
                         : ", and " + std::to_string(placed) + " files it had put in place stay");
    }
    recoveryReport.load()(line);
    return {};
}

// The folder part of path, as messages show it.
std::string FolderOf(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Recovers each folder once a run, at its first file there.
ErrorOr<void> RecoverFolderOnce(int folder, const std::string &path) {
    struct stat status {};
    if (fstat(folder, &status) != 0)
        return {};
    static std::mutex lock;
    static std::set<std::pair<dev_t, ino_t>> done;
    {
        const std::lock_guard guard(lock);
        if (!done.insert({status.st_dev, status.st_ino}).second)
            return {};
    }
    return RecoverFolder(folder, FolderOf(path));
}

}  // namespace

struct OutputFile::State {
    enum class Kind { kClosed, kDescriptor, kInPlace, kUnnamed, kNamed, kPlaced };

    ErrorOr<void> OpenRegular(const struct stat *existing, Temporary how);
    ErrorOr<void> FinishNamed();
    ErrorOr<void> LinkWhole();
    ErrorOr<void> LinkPartial();
    ErrorOr<void> LinkAs(const char *what);
    ErrorOr<void> Rename();
    void Release();

    Kind kind = Kind::kClosed;
    int fd = -1;
    bool finished = false;
    // An existing file's mode, given with its access list to a named temporary once written:
    // till then the temporary is the owner's to open again, whatever the mode.
    std::optional<mode_t> lateMode;
    std::shared_ptr<Folder> folder;  // a regular file's folder, for the temporary and the rename
    std::string name;                // the regular file's name in the folder
    std::string temporary;           // the named temporary's name in the folder
    RegisteredTemporary *entry = nullptr;  // the named temporary, for the signal handler
    std::optional<OutputDestination> destination;
    std::string shownFolder;  // the folder as the path names it, for messages
};

OutputFile::OutputFile() : state_(std::make_unique<State>()) {}

OutputFile::~OutputFile() {
    state_->Release();
}

int OutputFile::fd() const {
    return state_->fd;
}

const std::optional<OutputDestination> &OutputFile::destination() const {
    return state_->destination;
}

std::optional<OutputDestination> OutputFile::StandardOutput() {
    return DestinationOfOpenFile(STDOUT_FILENO);
}

void OutputFile::SetRecoveryReport(void (*report)(const std::string &line)) {
    recoveryReport = report;
}

ErrorOr<void> OutputFile::Check(const std::string &path,
                                std::optional<OutputDestination> *destination) {
    if (destination != nullptr)
        destination->reset();
    if (path == "-") {
        if (destination != nullptr)
            *destination = StandardOutput();
        return {};
    }
    Target target;
    TRY(FindTarget(path, target));
    if (destination != nullptr) {
        if (target.what == Target::What::kRegular)
            *destination = OutputDestination{target.status.st_dev, target.status.st_ino, {}};
        else if (target.what == Target::What::kMissing)
            *destination = DestinationOfOpenFile(target.folder, target.name);
        else if (target.what == Target::What::kDescriptor)
            *destination = DestinationOfOpenFile(target.descriptor);
        else {
            struct stat status {};
            if (stat(target.path.c_str(), &status) == 0)
                *destination = OutputDestination{status.st_dev, status.st_ino, {}};
        }
    }
    if (target.folder < 0)
        return {};
    ErrorOr<void> fault =
        CheckReplaceable(target.folder, target.name, target.what == Target::What::kRegular);
    if (!fault.is_error())
        fault = RecoverFolderOnce(target.folder, path);
    close(target.folder);
    return fault;
}

ErrorOr<void> OutputFile::Open(const std::string &path, Temporary temporary, Waiting waiting) {
    State &s = *state_;
    s.Release();
    InstallSignalHandlers();
    Target target;
    if (path == "-") {
        target.what = Target::What::kDescriptor;
        target.descriptor = STDOUT_FILENO;
    } else {
        TRY(FindTarget(path, target));
    }
    if (target.what == Target::What::kDescriptor) {
        const int mode = fcntl(target.descriptor, F_GETFL);
        if (path != "-" && (mode < 0 || (mode & O_ACCMODE) == O_RDONLY))
            return Reason(EBADF);
        s.kind = State::Kind::kDescriptor;
        s.fd = target.descriptor;
        s.destination = DestinationOfOpenFile(s.fd);
        return {};
    }
    if (target.what == Target::What::kInPlace) {
        // O_NOCTTY keeps a terminal from becoming this process's controlling one. Without
        // waiting, only the open is non-blocking: the writes then wait as they would anyway.
        const int nonBlocking = waiting == Waiting::kNever ? O_NONBLOCK : 0;
        s.fd = open(target.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | nonBlocking);
        if (s.fd < 0)
            return Reason(errno);
        s.kind = State::Kind::kInPlace;
        if (nonBlocking != 0 && fcntl(s.fd, F_SETFL, fcntl(s.fd, F_GETFL) & ~O_NONBLOCK) != 0) {
            const int error = errno;
            s.Release();
            return Reason(error);
        }
        s.destination = DestinationOfOpenFile(s.fd);
        return {};
    }
    if (ErrorOr<void> recovered = RecoverFolderOnce(target.folder, path); recovered.is_error()) {
        close(target.folder);
        return recovered;
    }
    s.folder = ShareFolder(target.folder);
    s.name = target.name;
    s.shownFolder = FolderOf(path);
    const struct stat *existing = target.what == Target::What::kRegular ? &target.status : nullptr;
    s.destination = existing != nullptr ? OutputDestination{existing->st_dev, existing->st_ino, {}}
                                        : DestinationOfOpenFile(s.folder->fd, s.name);
    ErrorOr<void> opened = s.OpenRegular(existing, temporary);
    if (opened.is_error())
        s.Release();
    return opened;
}

ErrorOr<void> OutputFile::State::OpenRegular(const struct stat *existing, Temporary how) {
    // Replacing a file takes only a writable folder; a file the user may not write stays.
    if (existing != nullptr && faccessat(folder->fd, name.c_str(), W_OK, AT_EACCESS) != 0)
        return Reason(errno);
    const mode_t mode = existing != nullptr ? existing->st_mode & 07777 : 0666;
    if (how == Temporary::kUnnamedWherePossible) {
        fd = openat(folder->fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (fd >= 0)
            kind = Kind::kUnnamed;
        else if (errno != EOPNOTSUPP && errno != EISDIR)
            return Reason(errno);
    }
    for (int attempt = 0; kind != Kind::kUnnamed && attempt < kNameAttempts; ++attempt) {
        const std::string candidate = TemporaryName(name, "partial");
        entry = RegisterTemporary(folder->fd, candidate.c_str());
        fd = openat(folder->fd, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                    existing != nullptr ? 0600 : mode);
        if (fd >= 0) {
            kind = Kind::kNamed;
            temporary = candidate;
            break;
        }
        const int error = errno;
        UnregisterTemporary(entry);
        if (error != EEXIST)
            return Reason(error);
    }
    if (fd < 0)
        return Reason(EEXIST);
    if (existing != nullptr) {
        // The owner first, since a change of owner clears the set-id bits. Only root may give
        // a file away; anyone else keeps the file as theirs.
        if (existing->st_uid != geteuid() || existing->st_gid != getegid())
            (void)!fchown(fd, existing->st_uid, existing->st_gid);
        if (kind == Kind::kNamed) {
            lateMode = mode;
            return {};
        }
        if (fchmod(fd, mode) != 0)
            return Reason(errno);
        TRY(CopyAccessList(folder->fd, name, fd));
    }
    return {};
}

ErrorOr<void> OutputFile::Commit() {
    TRY(Finish());
    TRY(Place());
    return SyncFolder();
}

ErrorOr<void> OutputFile::Finish() {
    State &s = *state_;
    if (s.finished)
        return {};
    if (s.kind == State::Kind::kClosed || s.kind == State::Kind::kPlaced)
        return Reason(EBADF);
    if (s.kind == State::Kind::kNamed) {
        TRY(s.FinishNamed());
        s.finished = true;
        return {};
    }
    // A device, a FIFO or a terminal keeps nothing to sync; a file behind a descriptor does.
    struct stat status {};
    const bool regular = fstat(s.fd, &status) == 0 && S_ISREG(status.st_mode);
    if (regular) {
        if (const int error = SyncData(s.fd); error != 0)
            return Reason(error);
    }
    if (s.kind == State::Kind::kInPlace) {
        const int closed = close(s.fd);
        s.fd = -1;
        if (closed != 0)
            return Reason(errno);
    }
    s.finished = true;
    return {};
}

ErrorOr<void> OutputFile::State::FinishNamed() {
    if (fd < 0) {
        fd = openat(folder->fd, temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return Reason(errno);
    }
    if (lateMode) {
        if (fchmod(fd, *lateMode) != 0)
            return Reason(errno);
        TRY(CopyAccessList(folder->fd, name, fd));
    }
    // All of the inode, for the mode and the access list given just now.
    while (fsync(fd) != 0) {
        if (errno != EINTR)
            return Reason(errno);
    }
    const int closed = close(fd);
    fd = -1;
    if (closed != 0)
        return Reason(errno);
    return {};
}

ErrorOr<void> OutputFile::Close() {
    State &s = *state_;
    if (s.kind != State::Kind::kNamed || s.fd < 0)
        return {};
    // Only starts the writing; a failure of it shows when Finish syncs.
    sync_file_range(s.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    const int closed = close(s.fd);
    s.fd = -1;
    if (closed != 0)
        return Reason(errno);
    return {};
}

ErrorOr<void> OutputFile::Place() {
    State &s = *state_;
    if (s.kind != State::Kind::kUnnamed && s.kind != State::Kind::kNamed)
        return {};
    TRY(Finish());
    const HeldSignals held;
    if (s.kind == State::Kind::kUnnamed)
        TRY(s.LinkWhole());
    return s.Rename();
}

ErrorOr<void> OutputFile::State::Rename() {
    if (renameat(folder->fd, temporary.c_str(), folder->fd, name.c_str()) != 0)
        return Reason(errno);
    temporary.clear();
    UnregisterTemporary(entry);
    if (fd >= 0)
        close(fd);
    fd = -1;
    folder->placed = true;
    kind = Kind::kPlaced;
    return {};
}

ErrorOr<void> OutputFile::State::LinkWhole() {
    return LinkAs("whole");
}

ErrorOr<void> OutputFile::State::LinkPartial() {
    return LinkAs("partial");
}

ErrorOr<void> OutputFile::State::LinkAs(const char *what) {
    // The file gets a name of its own first and is then renamed over the target, at once: a
    // link straight onto the target's name would fail where a file is already.
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string candidate = TemporaryName(name, what);
        entry = RegisterTemporary(folder->fd, candidate.c_str());
        int linked = linkat(fd, "", folder->fd, candidate.c_str(), AT_EMPTY_PATH);
        if (linked != 0 && errno != EEXIST) {
            // AT_EMPTY_PATH needs a capability; the link through /proc does not.
            char self[32];
            std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
            linked = linkat(AT_FDCWD, self, folder->fd, candidate.c_str(), AT_SYMLINK_FOLLOW);
        }
        if (linked == 0) {
            temporary = candidate;
            kind = Kind::kNamed;
            return {};
        }
        const int error = errno;
        UnregisterTemporary(entry);
        if (error != EEXIST)
            return Reason(error);
    }
    return Reason(EEXIST);
}

namespace {

// Writes entries as the journal of folder, under its name at once: CommitTogether syncs it
// with the files it names, and a journal cut short by a power cut before that shows as
// damaged, from before any rename. Returns its descriptor, to sync.
ErrorOr<int> WriteJournal(int folder, const std::vector<PlacingJournalEntry> &entries) {
    const std::string text = EncodePlacingJournal(entries);
    const int fd =
        openat(folder, kPlacingJournalName, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return Reason(errno);
    const ErrorOr<void> written =
        WriteAll(fd, std::span(reinterpret_cast<const uint8_t *>(text.data()), text.size()));
    if (written.is_error()) {
        close(fd);
        unlinkat(folder, kPlacingJournalName, 0);
        return written.error();
    }
    return fd;
}

// Whether syncing a new file makes its name durable too: so on the journaling file systems,
// whose commits keep the order of the changes; elsewhere the folder is synced as well.
bool SyncCoversNewNames(int folder) {
    struct statfs fileSystem {};
    if (fstatfs(folder, &fileSystem) != 0)
        return false;
    return fileSystem.f_type == EXT4_SUPER_MAGIC || fileSystem.f_type == XFS_SUPER_MAGIC ||
           fileSystem.f_type == BTRFS_SUPER_MAGIC;
}

}  // namespace

ErrorOr<void> OutputFile::CommitTogether(std::span<OutputFile *const> files, size_t *failed,
                                         bool *placedAny) {
    *placedAny = false;
    std::vector<size_t> renamed;  // the files with a temporary to rename
    for (size_t i = 0; i < files.size(); ++i) {
        const State::Kind kind = files[i]->state_->kind;
        if (kind == State::Kind::kUnnamed || kind == State::Kind::kNamed)
            renamed.push_back(i);
    }
    if (renamed.size() < 2) {
        // One rename is all or nothing by itself.
        TRY(FinishAll(files, failed));
        return PlaceEach(files, failed, placedAny);
    }

    // Each folder of the set, locked in the order of its file system and inode, so that two
    // runs that share folders never wait for each other. The locks are held from the journal's
    // making to its removal: a journal found under the lock is one a run left behind.
    struct Group {
        std::shared_ptr<Folder> folder;
        std::vector<size_t> files;
        int journal = -1;  // the journal's descriptor while it is written and synced
        RegisteredTemporary *entry = nullptr;  // the journal, till then a temporary
        bool journaled = false;
    };
    std::map<std::pair<dev_t, ino_t>, Group> groups;
    for (const size_t i : renamed) {
        const std::shared_ptr<Folder> &folder = files[i]->state_->folder;
        struct stat status {};
        if (fstat(folder->fd, &status) != 0) {
            *failed = i;
            return Reason(errno);
        }
        Group &group = groups[{status.st_dev, status.st_ino}];
        group.folder = folder;
        group.files.push_back(i);
    }
    std::vector<std::unique_ptr<FolderLock>> locks;
    for (auto &[key, group] : groups)
        locks.push_back(std::make_unique<FolderLock>(group.folder->fd));
    // Till every file and journal is synced, a signal removes them all, as any temporary; from
    // then on it waits until the files are in place.
    std::optional<HeldSignals> held;
    struct Journals {
        std::map<std::pair<dev_t, ino_t>, Group> &groups;
        void Close() {
            for (auto &[key, group] : groups) {
                if (group.journal >= 0)
                    close(group.journal);
                group.journal = -1;
                UnregisterTemporary(group.entry);
            }
        }
        void Remove() {
            Close();
            for (auto &[key, group] : groups) {
                if (group.journaled)
                    unlinkat(group.folder->fd, kPlacingJournalName, 0);
                group.journaled = false;
            }
        }
        ~Journals() { Remove(); }  // where the set fails before its renames
    } journals{groups};

    for (auto &[key, group] : groups) {
        // A journal that a run killed since this one opened its files goes first.
        *failed = group.files.front();
        TRY(RecoverFolder(group.folder->fd, files[*failed]->state_->shownFolder, true));
        std::vector<PlacingJournalEntry> entries;
        for (const size_t i : group.files) {
            State &s = *files[i]->state_;
            *failed = i;
            // An unnamed temporary gets its name now, for the journal to give.
            if (s.kind == State::Kind::kUnnamed)
                TRY(s.LinkPartial());
            struct stat status {};
            const int stated = s.fd >= 0 ? fstat(s.fd, &status)
                                         : fstatat(s.folder->fd, s.temporary.c_str(), &status,
                                                   AT_SYMLINK_NOFOLLOW);
            if (stated != 0)
                return Reason(errno);
            entries.push_back(
                {s.temporary, s.name, uint64_t(status.st_ino), uint64_t(status.st_size)});
        }
        group.entry = RegisterTemporary(group.folder->fd, kPlacingJournalName);
        group.journaled = true;
        ErrorOr<int> journal = WriteJournal(group.folder->fd, entries);
        if (journal.is_error()) {
            group.journaled = false;
            UnregisterTemporary(group.entry);
            return journal.error();
        }
        group.journal = journal.value();
    }
    // The journals are synced beside the files they name, in the same commits.
    std::vector<FinishTask> syncs;
    for (auto &[key, group] : groups) {
        const int journal = group.journal;
        const int folder = group.folder->fd;
        syncs.push_back({group.files.front(), [journal, folder]() -> ErrorOr<void> {
                             if (fsync(journal) != 0)
                                 return Reason(errno);
                             if (!SyncCoversNewNames(folder)) {
                                 if (const int error = SyncFolderNow(folder); error != 0)
                                     return Reason(error);
                             }
                             return {};
                         }});
    }
    TRY(FinishAll(files, failed, syncs));
    held.emplace();
    journals.Close();

    for (const size_t i : renamed) {
        *failed = i;
        if (ErrorOr<void> placed = files[i]->state_->Rename(); placed.is_error()) {
            if (!*placedAny)
                return placed;  // the journals go, and the temporaries with the files
            // The journals name the rest, whole: they stay for the next run to put in place.
            for (const size_t j : renamed) {
                State &s = *files[j]->state_;
                if (s.kind == State::Kind::kNamed) {
                    s.temporary.clear();
                    UnregisterTemporary(s.entry);
                }
            }
            for (auto &[key, group] : groups)
                group.journaled = false;
            return Error(placed.error().message() +
                         "; the files not yet in place are kept whole, and the next run that "
                         "writes in their folder puts them in place");
        }
        *placedAny = true;
    }
    // The journal goes before the sync, which makes the renames and its removal durable
    // together: a journaling file system commits a folder's changes in the order they were
    // made, so the journal is gone after a power cut only where every rename came through.
    journals.Remove();
    for (auto &[key, group] : groups) {
        group.folder->placed = false;
        if (const int error = SyncFolderNow(group.folder->fd); error != 0) {
            *failed = group.files.front();
            return Reason(error);
        }
    }
    return {};
}

ErrorOr<void> OutputFile::SyncFolder() {
    State &s = *state_;
    if (!s.folder || !s.folder->placed.exchange(false))
        return {};
    const int folder = openat(s.folder->fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder the user may not read cannot be synced; its new names are on their way to the
    // disk all the same.
    if (folder < 0)
        return errno == EACCES ? ErrorOr<void>() : Reason(errno);
    const int synced = fsync(folder);
    const int error = errno;
    close(folder);
    if (synced != 0)
        return Reason(error);
    return {};
}

void OutputFile::State::Release() {
    if (fd >= 0 && kind != Kind::kDescriptor)
        close(fd);
    fd = -1;
    if (!temporary.empty())
        unlinkat(folder->fd, temporary.c_str(), 0);
    temporary.clear();
    UnregisterTemporary(entry);
    folder.reset();
    name.clear();
    kind = Kind::kClosed;
    finished = false;
    lateMode.reset();
    destination.reset();
}
