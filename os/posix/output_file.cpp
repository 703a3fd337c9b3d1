#include "os/output_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kMaxSymlinkHops = 40;
constexpr int kNameAttempts = 100;

Error Reason(int error) {
    return Error(std::strerror(error));
}

// --- Temporaries with a name, and the signals that must not leave them behind.

struct NamedTemporary {
    volatile sig_atomic_t live = 0;  // read by the handler
    bool taken = false;
    int folder = -1;
    char name[32] = "";
};
NamedTemporary namedTemporaries[4];
constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

extern "C" void RemoveNamedTemporaries(int signal) {
    for (NamedTemporary &t : namedTemporaries) {
        if (t.live)
            unlinkat(t.folder, t.name, 0);
    }
    // The handler was reset on entry and the signal is held until it returns: raised again,
    // it then ends the process as it would have.
    raise(signal);
}

void InstallCleanup() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    for (const int signal : kCleanedSignals) {
        struct sigaction old {};
        sigaction(signal, nullptr, &old);
        if (old.sa_handler != SIG_DFL)
            continue;  // an ignored signal stays ignored
        struct sigaction action {};
        action.sa_handler = RemoveNamedTemporaries;
        action.sa_flags = SA_RESETHAND;
        sigfillset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

// Makes the handler remove folder/name from now on; returns the entry, or -1 when all are
// taken (there are more than any run has outputs).
int RegisterTemporary(int folder, const std::string &name) {
    InstallCleanup();
    for (NamedTemporary &t : namedTemporaries) {
        if (t.taken || name.size() >= sizeof t.name)
            continue;
        t.taken = true;
        t.folder = folder;
        std::memcpy(t.name, name.c_str(), name.size() + 1);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        t.live = 1;
        return int(&t - namedTemporaries);
    }
    return -1;
}

void UnregisterTemporary(int &slot) {
    if (slot < 0)
        return;
    namedTemporaries[slot].live = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    namedTemporaries[slot].taken = false;
    slot = -1;
}

// A short name that no one else is likely to use; a clash only costs another attempt.
std::string TemporaryName() {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static unsigned counter = 0;
    unsigned char bytes[8];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != ssize_t(sizeof bytes)) {
        const unsigned mixed = unsigned(getpid()) * 2654435761u + ++counter * 40503u;
        for (size_t i = 0; i < sizeof bytes; ++i)
            bytes[i] = (unsigned char)(mixed >> (i * 4 % 32));
    }
    std::string name = ".egg-render-";
    for (const unsigned char b : bytes)
        name += kLetters[b % (sizeof kLetters - 1)];
    return name;
}

// --- What a path names.

struct Target {
    enum class What { kMissing, kRegular, kInPlace } what = What::kMissing;
    int folder = -1;        // kMissing, kRegular: the folder, opened with O_PATH (the caller's)
    std::string name;       // kMissing, kRegular: the name in it
    struct stat status {};  // kRegular
    std::string path;       // kInPlace: the path to open
};

ErrorOr<std::string> ReadLinkAt(int folder, const std::string &name) {
    char buffer[PATH_MAX];
    const ssize_t n = readlinkat(folder, name.c_str(), buffer, sizeof buffer);
    if (n < 0)
        return Reason(errno);
    if (size_t(n) == sizeof buffer)
        return Reason(ENAMETOOLONG);
    return std::string(buffer, size_t(n));
}

// Follows the symlinks of path to what it finally names. A folder inside /proc ends the walk:
// its links (/proc/self/fd/1, which /dev/stdout names) lead to open files, pipes and
// terminals that are written in place.
ErrorOr<void> FindTarget(const std::string &path, Target &target) {
    std::string current = path;
    for (int hop = 0; hop <= kMaxSymlinkHops; ++hop) {
        const size_t slash = current.rfind('/');
        // The kernel resolves the folder part, ".." after a symlink included; it is kept as
        // written, so that a relative link target can be put after it.
        const std::string prefix = slash == std::string::npos ? "" : current.substr(0, slash + 1);
        const std::string name =
            prefix.size() < current.size() ? current.substr(prefix.size()) : std::string(".");
        const int folder =
            open(prefix.empty() ? "." : prefix.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            return Reason(errno);
        struct statfs fileSystem {};
        if (fstatfs(folder, &fileSystem) == 0 && fileSystem.f_type == PROC_SUPER_MAGIC) {
            close(folder);
            target.what = Target::What::kInPlace;
            target.path = current;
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
            ErrorOr<std::string> read = ReadLinkAt(folder, name);
            close(folder);
            std::string link = TRY(std::move(read));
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

std::optional<OutputDestination> DestinationOfOpenFile(int fd, const std::string &name = {}) {
    struct stat status {};
    if (fstat(fd, &status) != 0)
        return std::nullopt;
    return OutputDestination{status.st_dev, status.st_ino, name};
}

}  // namespace

std::optional<OutputDestination> OutputFile::StandardOutput() {
    return DestinationOfOpenFile(STDOUT_FILENO);
}

OutputFile::~OutputFile() {
    Release();
}

ErrorOr<void> OutputFile::Open(const std::string &path, Temporary temporary, Waiting waiting) {
    Release();
    if (path == "-") {
        kind_ = Kind::kStandardOutput;
        fd_ = STDOUT_FILENO;
        destination_ = StandardOutput();
        return {};
    }
    Target target;
    TRY(FindTarget(path, target));
    if (target.what == Target::What::kInPlace) {
        // O_NOCTTY keeps a terminal from becoming this process's controlling one. Without
        // waiting, only the open is non-blocking: the writes then wait as they would anyway.
        const int nonBlocking = waiting == Waiting::kNever ? O_NONBLOCK : 0;
        fd_ = open(target.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | nonBlocking);
        if (fd_ < 0)
            return Reason(errno);
        kind_ = Kind::kInPlace;
        if (nonBlocking != 0 && fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK) != 0) {
            const int error = errno;
            Release();
            return Reason(error);
        }
        destination_ = DestinationOfOpenFile(fd_);
        return {};
    }
    folder_ = target.folder;
    name_ = target.name;
    const struct stat *existing = target.what == Target::What::kRegular ? &target.status : nullptr;
    destination_ = existing != nullptr ? OutputDestination{existing->st_dev, existing->st_ino, {}}
                                       : DestinationOfOpenFile(folder_, name_);
    ErrorOr<void> opened = OpenRegular(existing, temporary);
    if (opened.is_error())
        Release();
    return opened;
}

ErrorOr<void> OutputFile::OpenRegular(const struct stat *existing, Temporary temporary) {
    // Replacing a file takes only a writable folder; a file the user may not write stays.
    if (existing != nullptr && faccessat(folder_, name_.c_str(), W_OK, AT_EACCESS) != 0)
        return Reason(errno);
    const mode_t mode = existing != nullptr ? existing->st_mode & 07777 : 0666;
    if (temporary == Temporary::kUnnamedWherePossible) {
        fd_ = openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (fd_ >= 0) {
            kind_ = Kind::kUnnamed;
        } else if (errno != EOPNOTSUPP && errno != EISDIR) {
            return Reason(errno);
        }
    }
    for (int attempt = 0; kind_ != Kind::kUnnamed && attempt < kNameAttempts; ++attempt) {
        const std::string name = TemporaryName();
        slot_ = RegisterTemporary(folder_, name);
        fd_ = openat(folder_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd_ >= 0) {
            kind_ = Kind::kNamed;
            temporary_ = name;
            break;
        }
        const int error = errno;
        UnregisterTemporary(slot_);
        if (error != EEXIST)
            return Reason(error);
    }
    if (fd_ < 0)
        return Reason(EEXIST);
    if (existing != nullptr) {
        // The owner first, since a change of owner clears the set-id bits. Only root may give
        // a file away; anyone else keeps the file as theirs.
        if (existing->st_uid != geteuid() || existing->st_gid != getegid())
            (void)!fchown(fd_, existing->st_uid, existing->st_gid);
        if (fchmod(fd_, mode) != 0)
            return Reason(errno);
    }
    return {};
}

ErrorOr<void> OutputFile::Commit() {
    ErrorOr<void> fault;
    switch (kind_) {
        case Kind::kClosed:
            fault = Reason(EBADF);
            break;
        case Kind::kStandardOutput:
            break;
        case Kind::kInPlace:
            if (close(fd_) != 0)
                fault = Reason(errno);
            fd_ = -1;
            break;
        case Kind::kUnnamed:
            fault = CommitUnnamed();
            break;
        case Kind::kNamed:
            fault = CommitNamed();
            break;
    }
    Release();
    return fault;
}

ErrorOr<void> OutputFile::CommitUnnamed() {
    // The file gets a temporary name first and is then renamed over the target: a link
    // straight onto the target's name would fail where a file is already.
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string name = TemporaryName();
        slot_ = RegisterTemporary(folder_, name);
        int linked = linkat(fd_, "", folder_, name.c_str(), AT_EMPTY_PATH);
        if (linked != 0 && errno != EEXIST) {
            // AT_EMPTY_PATH needs a capability; the link through /proc does not.
            char self[32];
            std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_);
            linked = linkat(AT_FDCWD, self, folder_, name.c_str(), AT_SYMLINK_FOLLOW);
        }
        if (linked == 0) {
            temporary_ = name;
            kind_ = Kind::kNamed;
            return CommitNamed();
        }
        const int error = errno;
        UnregisterTemporary(slot_);
        if (error != EEXIST)
            return Reason(error);
    }
    return Reason(EEXIST);
}

ErrorOr<void> OutputFile::CommitNamed() {
    const int closed = close(fd_);
    fd_ = -1;
    if (closed != 0)
        return Reason(errno);
    if (renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) != 0)
        return Reason(errno);
    temporary_.clear();
    UnregisterTemporary(slot_);
    return {};
}

void OutputFile::Release() {
    if (fd_ >= 0 && kind_ != Kind::kStandardOutput)
        close(fd_);
    fd_ = -1;
    if (!temporary_.empty())
        unlinkat(folder_, temporary_.c_str(), 0);
    temporary_.clear();
    UnregisterTemporary(slot_);
    if (folder_ >= 0)
        close(folder_);
    folder_ = -1;
    name_.clear();
    kind_ = Kind::kClosed;
    destination_.reset();
}
