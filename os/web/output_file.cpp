// Output files in WebAssembly: a page has no files of the user's, only the module's own memory
// file system, where the page's layer lets the program save what it then hands to the browser
// as a download. A file there is written by the same rule as anywhere: to a temporary beside
// it, put in place whole once written, the temporary removed when it is not. Standard output
// and devices are not there to write.
#include "os/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

struct OutputFile::State {
    std::string path;
    std::string temporary;
    int fd = -1;
    bool placed = false;
};

namespace {

Error SystemError(const std::string &what) {
    return Error(what + ": " + std::strerror(errno));
}

std::string FolderOf(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

OutputFile::OutputFile() = default;

OutputFile::~OutputFile() {
    if (!state_) {
        return;
    }
    if (state_->fd >= 0) {
        close(state_->fd);
    }
    if (!state_->placed) {
        unlink(state_->temporary.c_str());
    }
}

ErrorOr<void> OutputFile::Open(const std::string &path, Temporary, Waiting, TemporaryNamer) {
    TRY(Check(path));
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    static unsigned serial = 0;
    auto state = std::make_unique<State>();
    state->path = path;
    state->temporary = FolderOf(path) + "/." + name + ".egg-partial-" + std::to_string(++serial);
    state->fd = open(state->temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (state->fd < 0) {
        return SystemError(path);
    }
    state_ = std::move(state);
    return {};
}

ErrorOr<void> OutputFile::Check(const std::string &path,
                                std::optional<OutputDestination> *destination) {
    if (destination != nullptr) {
        *destination = std::nullopt;
    }
    if (path == "-" || path.rfind("/dev/", 0) == 0) {
        return Error(path + ": a web page has no standard output or devices to write");
    }
    struct stat folder {};
    if (stat(FolderOf(path).c_str(), &folder) != 0) {
        return SystemError(path);
    }
    if (!S_ISDIR(folder.st_mode)) {
        errno = ENOTDIR;
        return SystemError(path);
    }
    return {};
}

int OutputFile::fd() const {
    return state_ ? state_->fd : -1;
}

const std::optional<OutputDestination> &OutputFile::destination() const {
    static const std::optional<OutputDestination> none;
    return none;
}

std::optional<OutputDestination> OutputFile::StandardOutput() {
    return std::nullopt;
}

ErrorOr<void> OutputFile::Commit() {
    TRY(Finish());
    TRY(Place());
    return SyncFolder();
}

ErrorOr<void> OutputFile::Finish() {
    if (!state_) {
        return Error("no file is open");
    }
    if (state_->fd >= 0 && fsync(state_->fd) != 0) {
        return SystemError(state_->path);
    }
    return {};
}

ErrorOr<void> OutputFile::Place() {
    if (!state_) {
        return Error("no file is open");
    }
    if (state_->fd >= 0) {
        const int fd = state_->fd;
        state_->fd = -1;
        if (close(fd) != 0) {
            return SystemError(state_->path);
        }
    }
    if (rename(state_->temporary.c_str(), state_->path.c_str()) != 0) {
        return SystemError(state_->path);
    }
    state_->placed = true;
    return {};
}

ErrorOr<void> OutputFile::SyncFolder() {
    // The module's memory file system keeps nothing past the page; there is no disk to reach.
    return {};
}

ErrorOr<void> OutputFile::Close() {
    return {};
}

bool OutputFile::HasTemporary() const {
    // The page saves one file at a time; nothing here puts several in place as one.
    return false;
}
