#include "os/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "os/posix/output_target.h"
#include "os/posix/temporaries.h"
#include "os/signals.h"

namespace {

constexpr int kNameAttempts = 100;
// The access list, kept on a replaced file as cp --preserve keeps it.
constexpr const char *kAccessList = "system.posix_acl_access";

Error Reason(int error) {
    return Error(std::strerror(error));
}

int FdOf(const Folder &folder) {
    return int(folder.native());
}

// Folders, shared by the files in them: a thousand frames hold one descriptor of their folder,
// and it is synced once for all of them.
ErrorOr<std::shared_ptr<Folder>> ShareFolder(int fd) {
    static std::mutex lock;
    static std::map<std::pair<uint64_t, uint64_t>, std::weak_ptr<Folder>> open;
    ErrorOr<std::shared_ptr<Folder>> adopted = Folder::Adopt(SystemFile(fd));
    if (adopted.is_error())
        return adopted;
    const std::shared_ptr<Folder> &folder = adopted.value();
    const std::pair<uint64_t, uint64_t> key = {folder->device(), folder->inode()};
    const std::lock_guard guard(lock);
    if (std::shared_ptr<Folder> shared = open[key].lock())
        return shared;
    std::erase_if(open, [](const auto &entry) { return entry.second.expired(); });
    open[key] = folder;
    return adopted;
}

// A temporary's name where the caller gives no rule for it: hidden, saying what it is for, and
// random, so that a clash costs only an attempt.
std::string RandomTemporaryName(const std::string &target, const char *what) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    uint8_t bytes[6];
    RandomBytes(bytes);
    std::string suffix = std::string(".egg-") + what + "-";
    for (const uint8_t b : bytes)
        suffix += kLetters[b % (sizeof kLetters - 1)];
    return "." + target.substr(0, NAME_MAX - 1 - suffix.size()) + suffix;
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

// All of the file made durable: its bytes and its inode, whose mode and access list a
// journal that names it promises too.
int SyncWhole(int fd) {
    while (fsync(fd) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

// The folder part of path, as messages show it.
std::string FolderOf(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

struct OutputFile::State {
    enum class Kind { kClosed, kDescriptor, kInPlace, kUnnamed, kNamed, kPlaced };

    ErrorOr<void> OpenInPlace(const std::string &path, Waiting waiting);
    ErrorOr<void> OpenRegular(const struct stat *existing, Temporary how);
    ErrorOr<void> OpenNamed(mode_t mode);
    // Names a temporary for what it is, till make succeeds with a name or fails but by a clash.
    ErrorOr<void> TryNames(const char *what, const std::function<bool(const std::string &)> &make);
    ErrorOr<void> FinishNamed();
    ErrorOr<void> LinkAs(const char *what);
    ErrorOr<void> Rename();
    std::string NameFor(const char *what) const {
        return namer != nullptr ? namer(name, what) : RandomTemporaryName(name, what);
    }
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
    TemporaryNamer namer = nullptr;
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
    close(target.folder);
    return fault;
}

ErrorOr<void> OutputFile::Open(const std::string &path, Temporary temporary, Waiting waiting,
                               TemporaryNamer namer) {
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
    if (target.what == Target::What::kInPlace)
        return s.OpenInPlace(target.path, waiting);
    s.folder = TRY(ShareFolder(target.folder));
    s.name = target.name;
    s.shownFolder = FolderOf(path);
    s.namer = namer;
    const struct stat *existing = target.what == Target::What::kRegular ? &target.status : nullptr;
    s.destination = existing != nullptr ? OutputDestination{existing->st_dev, existing->st_ino, {}}
                                        : DestinationOfOpenFile(FdOf(*s.folder), s.name);
    ErrorOr<void> opened = s.OpenRegular(existing, temporary);
    if (opened.is_error())
        s.Release();
    return opened;
}

ErrorOr<void> OutputFile::State::OpenInPlace(const std::string &path, Waiting waiting) {
    // O_NOCTTY keeps a terminal from becoming this process's controlling one. Without waiting,
    // only the open is non-blocking: the writes then wait as they would anyway.
    const int nonBlocking = waiting == Waiting::kNever ? O_NONBLOCK : 0;
    fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | nonBlocking);
    if (fd < 0)
        return Reason(errno);
    kind = Kind::kInPlace;
    if (nonBlocking != 0 && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        const int error = errno;
        Release();
        return Reason(error);
    }
    destination = DestinationOfOpenFile(fd);
    return {};
}

ErrorOr<void> OutputFile::State::OpenRegular(const struct stat *existing, Temporary how) {
    // Replacing a file takes only a writable folder; a file the user may not write stays.
    if (existing != nullptr && faccessat(FdOf(*folder), name.c_str(), W_OK, AT_EACCESS) != 0)
        return Reason(errno);
    const mode_t mode = existing != nullptr ? existing->st_mode & 07777 : 0666;
    if (how == Temporary::kUnnamedWherePossible) {
        fd = openat(FdOf(*folder), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (fd >= 0)
            kind = Kind::kUnnamed;
        else if (errno != EOPNOTSUPP && errno != EISDIR)
            return Reason(errno);
    }
    if (kind != Kind::kUnnamed)
        TRY(OpenNamed(existing != nullptr ? 0600 : mode));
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
        TRY(CopyAccessList(FdOf(*folder), name, fd));
    }
    return {};
}

ErrorOr<void> OutputFile::State::OpenNamed(mode_t mode) {
    return TryNames("partial", [&](const std::string &candidate) {
        fd = openat(FdOf(*folder), candidate.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        return fd >= 0;
    });
}

ErrorOr<void> OutputFile::State::TryNames(const char *what,
                                          const std::function<bool(const std::string &)> &make) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string candidate = NameFor(what);
        entry = RegisterTemporary(FdOf(*folder), candidate.c_str());
        if (make(candidate)) {
            kind = Kind::kNamed;
            temporary = candidate;
            return {};
        }
        const int error = errno;
        UnregisterTemporary(entry);
        if (error != EEXIST)
            return Reason(error);
    }
    return Reason(EEXIST);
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
        if (const int error = SyncWhole(s.fd); error != 0)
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
        fd = openat(FdOf(*folder), temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return Reason(errno);
    }
    if (lateMode) {
        if (fchmod(fd, *lateMode) != 0)
            return Reason(errno);
        TRY(CopyAccessList(FdOf(*folder), name, fd));
    }
    if (const int error = SyncWhole(fd); error != 0)
        return Reason(error);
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
        TRY(s.LinkAs("whole"));
    return s.Rename();
}

ErrorOr<void> OutputFile::State::Rename() {
    if (renameat(FdOf(*folder), temporary.c_str(), FdOf(*folder), name.c_str()) != 0)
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

ErrorOr<void> OutputFile::State::LinkAs(const char *what) {
    // The file gets a name of its own first and is then renamed over the target, at once: a
    // link straight onto the target's name would fail where a file is already.
    return TryNames(what, [&](const std::string &candidate) {
        int linked = linkat(fd, "", FdOf(*folder), candidate.c_str(), AT_EMPTY_PATH);
        if (linked != 0 && errno != EEXIST) {
            // AT_EMPTY_PATH needs a capability; the link through /proc does not.
            char self[32];
            std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
            linked = linkat(AT_FDCWD, self, FdOf(*folder), candidate.c_str(), AT_SYMLINK_FOLLOW);
        }
        return linked == 0;
    });
}

bool OutputFile::HasTemporary() const {
    return state_->kind == State::Kind::kUnnamed || state_->kind == State::Kind::kNamed;
}

const std::shared_ptr<Folder> &OutputFile::folder() const {
    return state_->folder;
}

const std::string &OutputFile::name() const {
    return state_->name;
}

const std::string &OutputFile::shownFolder() const {
    return state_->shownFolder;
}

ErrorOr<std::string> OutputFile::NameTemporary() {
    State &s = *state_;
    if (s.kind == State::Kind::kUnnamed)
        TRY(s.LinkAs("partial"));
    if (s.kind != State::Kind::kNamed)
        return Reason(EBADF);
    return s.temporary;
}

ErrorOr<FileStatus> OutputFile::TemporaryStatus() const {
    const State &s = *state_;
    if (s.kind == State::Kind::kNamed && s.fd < 0) {
        ErrorOr<std::optional<FileStatus>> status = StatAt(*s.folder, s.temporary);
        if (status.is_error())
            return status.release_error();
        if (!status.value())
            return Reason(ENOENT);
        return *status.value();
    }
    struct stat status {};
    if (s.fd < 0 || fstat(s.fd, &status) != 0)
        return Reason(s.fd < 0 ? EBADF : errno);
    return FileStatus{
        S_ISREG(status.st_mode) ? FileStatus::Type::kRegular : FileStatus::Type::kOther,
        uint64_t(status.st_dev), uint64_t(status.st_ino), uint64_t(status.st_size),
        status.st_uid == geteuid()};
}

ErrorOr<void> OutputFile::PlaceTemporary() {
    if (state_->kind != State::Kind::kNamed)
        return Reason(EBADF);
    return state_->Rename();
}

void OutputFile::LeaveTemporary() {
    State &s = *state_;
    s.temporary.clear();
    UnregisterTemporary(s.entry);
}

ErrorOr<void> OutputFile::SyncFolder() {
    State &s = *state_;
    if (!s.folder || !s.folder->placed.exchange(false))
        return {};
    return SyncNames(*s.folder);
}

void OutputFile::State::Release() {
    if (fd >= 0 && kind != Kind::kDescriptor)
        close(fd);
    fd = -1;
    if (!temporary.empty())
        unlinkat(FdOf(*folder), temporary.c_str(), 0);
    temporary.clear();
    UnregisterTemporary(entry);
    folder.reset();
    name.clear();
    kind = Kind::kClosed;
    finished = false;
    lateMode.reset();
    destination.reset();
    namer = nullptr;
}
