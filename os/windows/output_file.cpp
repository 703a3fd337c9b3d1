#include "os/output_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <cwctype>

#include "os/signals.h"
#include "os/windows/temporaries.h"
#include "os/windows/wide.h"

namespace {

constexpr int kNameAttempts = 100;
constexpr size_t kLongestName = 255;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

Error Reason(DWORD code) {
    return Error(SystemMessage(code));
}

Error LastReason() {
    return Reason(GetLastError());
}

Error CrtReason(int error) {
    return Error(std::strerror(error));
}

// A temporary's name says whose it is and what, as on every other system:
// ".egg.png.egg-partial-k3x9q2" is being written and may be incomplete. Only a hard kill
// (Task Manager, taskkill /F) leaves one behind. A clash only costs another attempt.
std::wstring TemporaryName(const std::wstring &target) {
    static const wchar_t kLetters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<unsigned> counter{0};
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    uint64_t mixed = uint64_t(now.QuadPart) * 6364136223846793005u +
                     uint64_t(GetCurrentProcessId()) * 1442695040888963407u + ++counter;
    std::wstring suffix = L".egg-partial-";
    for (int i = 0; i < 6; ++i) {
        suffix += kLetters[mixed % (std::size(kLetters) - 1)];
        mixed /= 36;
    }
    // A name is at most 255 UTF-16 units; a long target's is cut to leave room, never
    // between the two halves of a character.
    size_t room = std::min(target.size(), kLongestName - 1 - suffix.size());
    if (room < target.size() && room > 0 && IS_HIGH_SURROGATE(target[room - 1]))
        --room;
    return L"." + target.substr(0, room) + suffix;
}

// --- What a path names.

// The names that reach a device wherever they stand: CON, NUL, COM1 and the like, with or
// without an extension, and the \\.\ namespace (pipes among them).
bool IsDeviceName(const std::wstring &path) {
    if (path.rfind(L"\\\\.\\", 0) == 0 || path.rfind(L"//./", 0) == 0)
        return true;
    const size_t slash = path.find_last_of(L"\\/:");
    std::wstring base = path.substr(slash == std::wstring::npos ? 0 : slash + 1);
    base = base.substr(0, base.find(L'.'));
    for (wchar_t &c : base)
        c = wchar_t(std::towupper(c));
    static const wchar_t *const kDevices[] = {L"CON", L"NUL",     L"PRN",
                                              L"AUX", L"CONOUT$", L"CONIN$"};
    for (const wchar_t *device : kDevices) {
        if (base == device)
            return true;
    }
    return base.size() == 4 && (base.rfind(L"COM", 0) == 0 || base.rfind(L"LPT", 0) == 0) &&
           base[3] >= L'1' && base[3] <= L'9';
}

std::optional<OutputDestination> DestinationOfHandle(HANDLE handle, const std::string &name = {}) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        // A console or pipe has no file identity: the handle's value stands for it, which
        // is what makes "-" meet standard output.
        return OutputDestination{~uint64_t(0), uint64_t(uintptr_t(handle)), name};
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info))
        return std::nullopt;
    return OutputDestination{info.dwVolumeSerialNumber,
                             uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow, name};
}

// The folder (with its closing separator) and name of a path, made absolute.
bool SplitPath(const std::wstring &path, std::wstring &folder, std::wstring &name) {
    const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0)
        return false;
    std::wstring full(n, L'\0');
    full.resize(GetFullPathNameW(path.c_str(), n, full.data(), nullptr));
    const size_t slash = full.find_last_of(L"\\/");
    if (slash == std::wstring::npos || slash + 1 == full.size()) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    folder = full.substr(0, slash + 1);
    name = full.substr(slash + 1);
    return true;
}

// The file's own path, links followed, without the \\?\ that the system puts before it.
std::wstring FinalPath(HANDLE handle, const std::wstring &fallback) {
    wchar_t buffer[MAX_PATH * 4];
    const DWORD n = GetFinalPathNameByHandleW(handle, buffer, DWORD(std::size(buffer)),
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0 || n >= std::size(buffer))
        return fallback;
    std::wstring path(buffer, n);
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0)
        return L"\\\\" + path.substr(8);
    if (path.rfind(L"\\\\?\\", 0) == 0)
        return path.substr(4);
    return path;
}

// A new file's name as the file system compares it, ignoring case.
std::string FoldedName(std::wstring name) {
    CharUpperBuffW(name.data(), DWORD(name.size()));
    return Utf8FromWide(name);
}

int DescriptorOf(HANDLE handle) {
    return _open_osfhandle(intptr_t(handle), _O_BINARY | _O_WRONLY);
}

HANDLE HandleOf(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// An existing regular file, opened for writing only to learn whether the user may write it (a
// read-only file stays as it is) and what it is; INVALID_HANDLE_VALUE with the system's error.
HANDLE OpenExisting(const std::wstring &path) {
    return CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

struct OutputFile::State {
    enum class Kind { kClosed, kStandardOutput, kInPlace, kNamed, kPlaced };

    void Release();

    Kind kind = Kind::kClosed;
    int fd = -1;
    std::wstring target;     // kNamed: the file's own path
    std::wstring temporary;  // kNamed: the temporary beside it, while it exists
    bool replacing = false;  // kNamed: the target exists
    bool finished = false;
    RegisteredTemporary *entry = nullptr;
    std::optional<OutputDestination> destination;
};

void OutputFile::State::Release() {
    if (fd >= 0 && kind != Kind::kStandardOutput)
        _close(fd);
    fd = -1;
    if (!temporary.empty())
        DeleteFileW(temporary.c_str());
    temporary.clear();
    UnregisterTemporary(entry);
    target.clear();
    replacing = false;
    finished = false;
    kind = Kind::kClosed;
    destination.reset();
}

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
    return DestinationOfHandle(GetStdHandle(STD_OUTPUT_HANDLE));
}

ErrorOr<void> OutputFile::Check(const std::string &path,
                                std::optional<OutputDestination> *destination) {
    if (destination != nullptr)
        *destination = path == "-" ? StandardOutput() : std::nullopt;
    if (path == "-")
        return {};
    const std::wstring wide = WideFromUtf8(path);
    if (IsDeviceName(wide))
        return {};
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            return CrtReason(EISDIR);
        HANDLE existing = OpenExisting(wide);
        if (existing == INVALID_HANDLE_VALUE)
            return LastReason();
        if (destination != nullptr)
            *destination = DestinationOfHandle(existing);
        CloseHandle(existing);
        return {};
    }
    if (const DWORD error = GetLastError(); error != ERROR_FILE_NOT_FOUND)
        return Reason(error);
    std::wstring folder, name;
    if (!SplitPath(wide, folder, name))
        return LastReason();
    const DWORD folderAttributes = GetFileAttributesW(folder.c_str());
    if (folderAttributes == INVALID_FILE_ATTRIBUTES)
        return LastReason();
    if (!(folderAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return Reason(ERROR_DIRECTORY);
    return {};
}

ErrorOr<void> OutputFile::Open(const std::string &path, Temporary, Waiting, TemporaryNamer) {
    State &s = *state_;
    s.Release();
    if (path == "-") {
        s.kind = State::Kind::kStandardOutput;
        s.fd = 1;
        s.destination = StandardOutput();
        return {};
    }
    const std::wstring wide = WideFromUtf8(path);
    // A device is written in place; opening a pipe's name does not wait for anyone.
    if (IsDeviceName(wide)) {
        HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return LastReason();
        s.destination = DestinationOfHandle(handle);
        s.fd = DescriptorOf(handle);
        s.kind = State::Kind::kInPlace;
        return {};
    }
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return CrtReason(EISDIR);
    std::wstring folder, name;
    DWORD kept = 0;
    HANDLE existing = OpenExisting(wide);
    if (existing != INVALID_HANDLE_VALUE) {
        s.destination = DestinationOfHandle(existing);
        if (GetFileType(existing) != FILE_TYPE_DISK) {
            s.fd = DescriptorOf(existing);
            s.kind = State::Kind::kInPlace;
            return {};
        }
        const std::wstring real = FinalPath(existing, wide);
        CloseHandle(existing);
        if (!SplitPath(real, folder, name)) {
            const Error error = LastReason();
            s.Release();
            return error;
        }
        kept = attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                             FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
        s.replacing = true;
    } else {
        if (const DWORD error = GetLastError(); error != ERROR_FILE_NOT_FOUND)
            return Reason(error);
        if (!SplitPath(wide, folder, name))
            return LastReason();
        HANDLE folderHandle = CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (folderHandle == INVALID_HANDLE_VALUE)
            return LastReason();
        s.destination = DestinationOfHandle(folderHandle, FoldedName(name));
        CloseHandle(folderHandle);
    }
    s.target = folder + name;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::wstring temporary = folder + TemporaryName(name);
        s.entry = RegisterTemporary(temporary);
        // Shared for deletion, so that Ctrl+C can remove it while it is open.
        HANDLE handle =
            CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                        nullptr, CREATE_NEW, kept == 0 ? FILE_ATTRIBUTE_NORMAL : kept, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            s.temporary = temporary;
            s.fd = DescriptorOf(handle);
            s.kind = State::Kind::kNamed;
            return {};
        }
        const DWORD error = GetLastError();
        UnregisterTemporary(s.entry);
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            s.Release();
            return Reason(error);
        }
    }
    s.Release();
    return Reason(ERROR_FILE_EXISTS);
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
    switch (s.kind) {
        case State::Kind::kClosed:
        case State::Kind::kPlaced:
            return CrtReason(EBADF);
        case State::Kind::kStandardOutput:
            // A file behind standard output keeps its bytes; a console or pipe has nothing to.
            if (GetFileType(HandleOf(s.fd)) == FILE_TYPE_DISK && !FlushFileBuffers(HandleOf(s.fd)))
                return LastReason();
            break;
        case State::Kind::kInPlace: {
            const int fd = s.fd;
            s.fd = -1;
            if (_close(fd) != 0)
                return CrtReason(errno);
            break;
        }
        case State::Kind::kNamed: {
            // The bytes reach the disk before the name does. A closed temporary is opened
            // again for that.
            HANDLE handle = s.fd >= 0 ? HandleOf(s.fd)
                                      : CreateFileW(s.temporary.c_str(), GENERIC_WRITE,
                                                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (handle == INVALID_HANDLE_VALUE)
                return LastReason();
            const bool flushed = FlushFileBuffers(handle) != 0;
            const DWORD error = GetLastError();
            const bool closed = s.fd >= 0 ? _close(s.fd) == 0 : CloseHandle(handle) != 0;
            s.fd = -1;
            if (!flushed)
                return Reason(error);
            if (!closed)
                return LastReason();
            break;
        }
    }
    s.finished = true;
    return {};
}

ErrorOr<void> OutputFile::Close() {
    State &s = *state_;
    if (s.kind != State::Kind::kNamed || s.fd < 0)
        return {};
    // The system writes the cached data out by itself; Finish waits for it.
    const int closed = _close(s.fd);
    s.fd = -1;
    if (closed != 0)
        return CrtReason(errno);
    return {};
}

ErrorOr<void> OutputFile::Place() {
    State &s = *state_;
    if (s.kind != State::Kind::kNamed)
        return {};
    TRY(Finish());
    const HeldSignals held;
    if (s.replacing) {
        // The replaced file's security, attributes and creation time pass to the new one.
        if (!ReplaceFileW(s.target.c_str(), s.temporary.c_str(), nullptr,
                          REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
            return LastReason();
    } else if (!MoveFileExW(s.temporary.c_str(), s.target.c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return LastReason();
    }
    s.temporary.clear();
    UnregisterTemporary(s.entry);
    s.kind = State::Kind::kPlaced;
    return {};
}

ErrorOr<void> OutputFile::SyncFolder() {
    State &s = *state_;
    // MoveFileEx wrote the new name through; a replaced file is flushed again by its handle,
    // which commits its new name with it.
    if (s.kind != State::Kind::kPlaced || !s.replacing)
        return {};
    s.replacing = false;
    HANDLE placed = CreateFileW(s.target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (placed == INVALID_HANDLE_VALUE)
        return {};  // put in place all the same; what the system cannot open it cannot flush
    FlushFileBuffers(placed);
    CloseHandle(placed);
    return {};
}

// Each file is placed by Place, its name written through as it goes; no journal yet.
bool OutputFile::HasTemporary() const {
    return false;
}

const std::shared_ptr<Folder> &OutputFile::folder() const {
    static const std::shared_ptr<Folder> none;
    return none;
}

const std::string &OutputFile::name() const {
    static const std::string none;
    return none;
}

const std::string &OutputFile::shownFolder() const {
    return name();
}

ErrorOr<std::string> OutputFile::NameTemporary() {
    return CrtReason(ENOSYS);
}

ErrorOr<FileStatus> OutputFile::TemporaryStatus() const {
    return CrtReason(ENOSYS);
}

ErrorOr<void> OutputFile::PlaceTemporary() {
    return CrtReason(ENOSYS);
}

void OutputFile::LeaveTemporary() {}
