#include "os/posix/output_target.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <optional>

namespace {

constexpr int kMaxSymlinkHops = 40;

Error Reason(int error) {
    return Error(std::strerror(error));
}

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

// Looks at what current names: a symlink sets next to the path it leads to; anything else
// is the target.
ErrorOr<void> Step(const std::string &current, Target &target, std::optional<std::string> &next) {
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
        target.what = descriptor ? Target::What::kDescriptor : Target::What::kInPlace;
        target.descriptor = descriptor.value_or(-1);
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
        target = {Target::What::kMissing, folder, name, {}, {}, -1};
        return {};
    }
    if (S_ISLNK(status.st_mode)) {
        std::string link;
        const ErrorOr<void> read = ReadLinkAt(folder, name, link);
        close(folder);
        TRY(read);
        next = link.front() == '/' ? link : prefix + link;
        return {};
    }
    if (S_ISREG(status.st_mode)) {
        target = {Target::What::kRegular, folder, name, status, {}, -1};
        return {};
    }
    close(folder);
    if (S_ISDIR(status.st_mode))
        return Reason(EISDIR);
    target.what = Target::What::kInPlace;
    target.path = current;
    return {};
}

}  // namespace

ErrorOr<void> FindTarget(const std::string &path, Target &target) {
    std::string current = path;
    for (int hop = 0; hop <= kMaxSymlinkHops; ++hop) {
        std::optional<std::string> next;
        TRY(Step(current, target, next));
        if (!next)
            return {};
        current = *next;
    }
    return Reason(ELOOP);
}

ErrorOr<void> CheckReplaceable(int folder, const std::string &name, bool exists) {
    if (faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) != 0)
        return Reason(errno);
    if (exists && faccessat(folder, name.c_str(), W_OK, AT_EACCESS) != 0)
        return Reason(errno);
    return {};
}
