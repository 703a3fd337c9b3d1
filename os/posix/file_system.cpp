/*
 * Carries out folder and file operations on Linux relative to an open folder descriptor, so a
 * later change of the folder's path does not redirect them. Folders are held as O_PATH
 * descriptors, enough for lookups and status but not for reading or syncing, so SyncNames and
 * ListNames open the folder again as ".". Private folders and lock files are opened first and
 * checked through the descriptor afterwards, so what was checked is what is held. Failures come
 * back as the text of errno, and the descriptors returned belong to a SystemFile that closes them.
 */
#include "os/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "os/posix/temporaries.h"

namespace {

Error Reason(int error) {
    return Error(std::strerror(error));
}

// The native value is an intptr_t to suit every system; here it holds a descriptor, which fits an
// int.
int Fd(const SystemFile &file) {
    return int(file.native());
}

int Fd(const Folder &folder) {
    return int(folder.native());
}

// A link is reported as kLink only when the status was taken without following it, as StatAt does.
// Ownership goes by the effective user, the one KeepIfOwn checks too.
FileStatus StatusOf(const struct stat &status) {
    FileStatus s;
    s.type = S_ISREG(status.st_mode)   ? FileStatus::Type::kRegular
             : S_ISDIR(status.st_mode) ? FileStatus::Type::kFolder
             : S_ISLNK(status.st_mode) ? FileStatus::Type::kLink
                                       : FileStatus::Type::kOther;
    s.device = uint64_t(status.st_dev);
    s.inode = uint64_t(status.st_ino);
    s.size = uint64_t(status.st_size);
    s.ownedByUser = status.st_uid == geteuid();
    return s;
}

// The file that fd opened, where it is of the type given, this user's, and writable by no one
// else; what describes it otherwise.
ErrorOr<SystemFile> KeepIfOwn(int fd, mode_t type, const std::string &what) {
    // The callers pass the result of open straight on, so errno still holds the reason here;
    // nothing that may change it can come before this test.
    if (fd < 0)
        return Reason(errno);
    // Owning the descriptor from here on closes it on each refusal below.
    SystemFile file(fd);
    struct stat status {};
    if (fstat(fd, &status) != 0)
        return Reason(errno);
    // The mask 022 is the write bit of the group and of others: mode 0755 passes, 0775 is refused.
    if ((status.st_mode & S_IFMT) != type || status.st_uid != geteuid() ||
        (status.st_mode & 022) != 0)
        return Error(what + " is not of this user's alone");
    return file;
}

// A folder of this user's that no one else may write in, made where missing.
ErrorOr<std::shared_ptr<Folder>> OwnFolder(const std::string &path, bool make) {
    // A folder that exists already is no failure here: the checks on the opened descriptor decide
    // whether it will do.
    if (make && mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return Reason(errno);
    // With O_DIRECTORY and O_NOFOLLOW together, a link at the end of the path fails even where it
    // leads to a folder.
    const int fd = open(path.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return Folder::Adopt(TRY(KeepIfOwn(fd, S_IFDIR, path)));
}

// Sets or clears a lock on the single byte at offset and returns 0 or the errno. The callers use
// F_OFD commands, whose locks belong to the open file description: two separate opens exclude each
// other even within one process, and closing another descriptor of the same file does not drop the
// lock.
int LockAt(const SystemFile &file, uint64_t offset, short type, int command) {
    // Zeroed because the F_OFD commands require l_pid to be 0.
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = off_t(offset);
    lock.l_len = 1;
    while (fcntl(Fd(file), command, &lock) != 0) {
        // A signal whose handler returns only interrupts the call, so a wait for the lock starts
        // again.
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

}  // namespace

SystemFile &SystemFile::operator=(SystemFile &&other) noexcept {
    // Without this test, assigning a file to itself would close its descriptor and leave it empty.
    if (this != &other) {
        if (valid())
            close(int(native_));
        native_ = other.native_;
        other.native_ = kNone;
    }
    return *this;
}

SystemFile::~SystemFile() {
    if (valid())
        close(int(native_));
}

ErrorOr<std::shared_ptr<Folder>> Folder::Open(const std::string &path) {
    const int fd = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Reason(errno);
    return Adopt(SystemFile(fd));
}

// Takes ownership whatever the outcome: on an error the descriptor closes with opened. Device and
// inode are read once here and kept, so device() and inode() need no system call.
ErrorOr<std::shared_ptr<Folder>> Folder::Adopt(SystemFile opened) {
    struct stat status {};
    if (fstat(Fd(opened), &status) != 0)
        return Reason(errno);
    if (!S_ISDIR(status.st_mode))
        return Reason(ENOTDIR);
    return std::shared_ptr<Folder>(
        new Folder(std::move(opened), uint64_t(status.st_dev), uint64_t(status.st_ino)));
}

ErrorOr<std::string> Folder::Path() const {
    char buffer[PATH_MAX];
    const std::string self = "/proc/self/fd/" + std::to_string(Fd(*this));
    const ssize_t n = readlink(self.c_str(), buffer, sizeof buffer);
    if (n < 0)
        return Reason(errno);
    // readlink cuts a long path without saying so and adds no NUL, so a full buffer may be a
    // truncated path and is refused.
    if (size_t(n) == sizeof buffer || buffer[0] != '/')
        return Reason(ENAMETOOLONG);
    return std::string(buffer, size_t(n));
}

ErrorOr<std::optional<FileStatus>> StatAt(const Folder &folder, const std::string &name) {
    struct stat status {};
    if (fstatat(Fd(folder), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        // Only a missing name counts as absent; other failures, such as no permission to search
        // the folder, stay errors.
        if (errno == ENOENT)
            return std::optional<FileStatus>();
        return Reason(errno);
    }
    return std::optional<FileStatus>(StatusOf(status));
}

ErrorOr<FileStatus> StatOpen(const SystemFile &file) {
    struct stat status {};
    if (fstat(Fd(file), &status) != 0)
        return Reason(errno);
    return StatusOf(status);
}

ErrorOr<SystemFile> OpenToRead(const Folder &folder, const std::string &name) {
    // O_NONBLOCK lets a FIFO without a writer open at once, and O_NOCTTY keeps a terminal from
    // becoming the process's controlling one.
    const int fd =
        openat(Fd(folder), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Reason(errno);
    return SystemFile(fd);
}

ErrorOr<SystemFile> CreateNew(const Folder &folder, const std::string &name) {
    // O_EXCL makes the test for an existing name and the creation one step, so of two processes
    // making the same name one fails with EEXIST.
    const int fd =
        openat(Fd(folder), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return Reason(errno);
    return SystemFile(fd);
}

ErrorOr<std::string> ReadAtMost(const SystemFile &file, uint64_t limit) {
    std::string text;
    char buffer[65536];
    for (;;) {
        // Reading at an explicit offset starts at the first byte wherever earlier writes left the
        // file position, and does not move it.
        const ssize_t n = pread(Fd(file), buffer, sizeof buffer, off_t(text.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Reason(errno);
        if (n == 0)
            return text;
        // Tested before appending, so text never exceeds limit. With a limit of 100 and 60 bytes
        // held, 40 more are taken and 41 give EFBIG.
        if (text.size() + size_t(n) > limit)
            return Reason(EFBIG);
        text.append(buffer, size_t(n));
    }
}

// Writes at the file's current position, so successive calls continue one another. A write that
// takes nothing is reported as EIO, since repeating it might never end.
ErrorOr<void> WriteAll(const SystemFile &file, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(Fd(file), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Reason(n < 0 ? errno : EIO);
        done += size_t(n);
    }
    return {};
}

ErrorOr<void> SyncFile(const SystemFile &file) {
    while (fsync(Fd(file)) != 0) {
        if (errno != EINTR)
            return Reason(errno);
    }
    return {};
}

ErrorOr<void> SyncNames(const Folder &folder) {
    const int fd = openat(Fd(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno == EACCES ? ErrorOr<void>() : Reason(errno);
    const SystemFile opened(fd);
    return SyncFile(opened);
}

bool IsNameInFolder(std::string_view name) {
    // The length 2 is needed for the NUL to count among the characters searched for; a name
    // containing one would be cut short by c_str() in the calls here.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

bool SyncOfFileCoversItsName(const Folder &folder) {
    struct statfs fileSystem {};
    // When the file system cannot be told, false is the careful answer: the caller then syncs the
    // names itself.
    if (fstatfs(Fd(folder), &fileSystem) != 0)
        return false;
    return fileSystem.f_type == EXT4_SUPER_MAGIC || fileSystem.f_type == XFS_SUPER_MAGIC ||
           fileSystem.f_type == BTRFS_SUPER_MAGIC;
}

ErrorOr<void> RenameAt(const Folder &from, const std::string &fromName, const Folder &to,
                       const std::string &toName) {
    if (renameat(Fd(from), fromName.c_str(), Fd(to), toName.c_str()) != 0)
        return Reason(errno);
    return {};
}

ErrorOr<bool> LinkNew(const Folder &folder, const std::string &from, const std::string &to) {
    if (linkat(Fd(folder), from.c_str(), Fd(folder), to.c_str(), 0) == 0)
        return true;
    // The link call itself finds out whether the name is taken, leaving no gap between a test and
    // the linking.
    if (errno == EEXIST)
        return false;
    return Reason(errno);
}

ErrorOr<void> RemoveAt(const Folder &folder, const std::string &name) {
    if (unlinkat(Fd(folder), name.c_str(), 0) != 0 && errno != ENOENT)
        return Reason(errno);
    return {};
}

ErrorOr<std::vector<std::string>> ListNames(const Folder &folder) {
    const int fd = openat(Fd(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Reason(errno);
    DIR *dir = fdopendir(fd);
    if (dir == nullptr) {
        // A failed fdopendir leaves the descriptor to this function; errno is saved first because
        // close may change it. After success closedir closes it.
        const int error = errno;
        close(fd);
        return Reason(error);
    }
    std::vector<std::string> names;
    // readdir returns null both at the end and on an error, and only errno tells them apart.
    errno = 0;
    while (const dirent *entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    const int error = errno;
    closedir(dir);
    if (error != 0)
        return Reason(error);
    return names;
}

ErrorOr<std::shared_ptr<Folder>> PrivateFolder() {
    // The system's folder of the user's session where there is one; the same for each process
    // of the user whatever its environment says.
    const std::string user = std::to_string(geteuid());
    // Any failure here, a wrong owner or mode included, leads on to the folder under /tmp, which
    // is made where missing and held to the same checks.
    ErrorOr<std::shared_ptr<Folder>> session = OwnFolder("/run/user/" + user, false);
    if (!session.is_error())
        return session;
    return OwnFolder("/tmp/egg-render-" + user, true);
}

ErrorOr<SystemFile> OpenLockFile(const Folder &folder, const std::string &name) {
    // Without O_EXCL, processes that come later open the same file, which their locks need in
    // order to meet. Write locks need it open for writing.
    const int fd = openat(Fd(folder), name.c_str(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    return KeepIfOwn(fd, S_IFREG, name);
}

ErrorOr<void> LockByte(const SystemFile &file, uint64_t offset) {
    if (const int error = LockAt(file, offset, F_WRLCK, F_OFD_SETLKW); error != 0)
        return Reason(error);
    return {};
}

ErrorOr<bool> TryLockByte(const SystemFile &file, uint64_t offset) {
    const int error = LockAt(file, offset, F_WRLCK, F_OFD_SETLK);
    // Either error can mean that another holder has the byte, which is an answer rather than a
    // failure.
    if (error == EAGAIN || error == EACCES)
        return false;
    if (error != 0)
        return Reason(error);
    return true;
}

void UnlockByte(const SystemFile &file, uint64_t offset) {
    LockAt(file, offset, F_UNLCK, F_OFD_SETLK);
}

std::string UserTag() {
    return std::to_string(geteuid());
}

std::string MachineTag() {
    // The machine's identity where the system keeps one; its name otherwise.
    std::string identity;
    if (std::FILE *file = std::fopen("/etc/machine-id", "re")) {
        char line[64] = {};
        if (std::fgets(line, sizeof line, file) != nullptr)
            identity = line;
        std::fclose(file);
    }
    if (identity.empty()) {
        char name[HOST_NAME_MAX + 1] = {};
        gethostname(name, sizeof name - 1);
        identity = name;
    }
    // Folds the identity into 32 bits, including the newline that fgets keeps, then writes four
    // base-36 digits, lowest first. A hash of 37 would give "bbaa": 37 % 36 is 1, then 37 / 36 is
    // 1, then zeros.
    uint32_t hash = 2166136261u;
    for (const unsigned char c : identity)
        hash = (hash ^ c) * 16777619u;
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string tag;
    for (int i = 0; i < 4; ++i, hash /= 36)
        tag += kLetters[hash % 36];
    return tag;
}

void RandomBytes(std::span<uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // getrandom may deliver fewer bytes than asked or be interrupted, so the loop continues
        // after those already drawn.
        const ssize_t n = getrandom(bytes.data() + done, bytes.size() - done, 0);
        if (n > 0)
            done += size_t(n);
        else if (errno != EINTR)
            break;
    }
    if (done < bytes.size()) {
        // Without the system's randomness: the process and the time, mixed.
        static std::atomic<uint64_t> counter{0};
        uint64_t mixed = uint64_t(getpid()) * 6364136223846793005u +
                         uint64_t(time(nullptr)) * 1442695040888963407u + ++counter;
        for (size_t i = done; i < bytes.size(); ++i, mixed = mixed * 6364136223846793005u + 1)
            bytes[i] = uint8_t(mixed >> 56);
    }
}

// Defined here so that the header needs no knowledge of RegisteredTemporary.
struct RemovedBySignal::Entry {
    RegisteredTemporary *registered;
};

RemovedBySignal::RemovedBySignal(const Folder &folder, const std::string &name)
    : entry_(new Entry{RegisterTemporary(Fd(folder), name.c_str())}) {}

RemovedBySignal::~RemovedBySignal() {
    // Unregistering comes first because the registration is reached through entry_.
    UnregisterTemporary(entry_->registered);
    delete entry_;
}
