#include "os/output_file.h"

// clang-format off
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <aclapi.h>
// clang-format on

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <cwctype>
#include <map>
#include <mutex>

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

// The folder that path (with its closing separator) names, shared by every file in it: a
// thousand frames hold one handle of it, and flush it once for all of them.
ErrorOr<std::shared_ptr<Folder>> ShareFolder(const std::wstring &path) {
    ErrorOr<std::shared_ptr<Folder>> opened = Folder::Open(Utf8FromWide(path));
    if (opened.is_error())
        return opened;
    static std::mutex lock;
    static std::map<std::pair<uint64_t, uint64_t>, std::weak_ptr<Folder>> open;
    const std::pair key{opened.value()->device(), opened.value()->inode()};
    const std::lock_guard guard(lock);
    if (std::shared_ptr<Folder> shared = open[key].lock())
        return shared;
    std::erase_if(open, [](const auto &entry) { return entry.second.expired(); });
    open[key] = opened.value();
    return opened;
}

// The folder part of path as the user wrote it, for messages: "." for a bare name.
std::string ShownFolder(const std::string &path) {
    const size_t slash = path.find_last_of("\\/");
    if (slash == std::string::npos)
        return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : ".";
    return path.substr(0, slash == 0 || (slash == 2 && path[1] == ':') ? slash + 1 : slash);
}

// Whether an access list is the file's own rather than only what it inherits from its folder,
// which the temporary beside it inherits too.
bool OwnAccessList(PSECURITY_DESCRIPTOR descriptor, PACL dacl) {
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    if ((control & SE_DACL_PROTECTED) != 0 || dacl == nullptr)
        return true;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        ACE_HEADER *ace = nullptr;
        if (GetAce(dacl, i, reinterpret_cast<void **>(&ace)) && !(ace->AceFlags & INHERITED_ACE))
            return true;
    }
    return false;
}

bool SameAccessList(HANDLE file, PACL dacl) {
    PACL own = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &own,
                        nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    const bool same = own != nullptr && dacl != nullptr && own->AclSize == dacl->AclSize &&
                      std::memcmp(own, dacl, dacl->AclSize) == 0;
    LocalFree(descriptor);
    return same;
}

// Gives the temporary what the file it replaces keeps beyond its bytes, as ReplaceFile would:
// an access list of its own, and its creation time. Done before the temporary is flushed, so
// that it is durable with the data, before any journal names the temporary.
ErrorOr<void> CarryOver(const std::wstring &replaced, HANDLE temporary) {
    HANDLE old = CreateFileW(replaced.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES, kShareAll,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (old == INVALID_HANDLE_VALUE)
        return {};  // gone meanwhile: nothing to keep
    FILETIME created{}, accessed{}, written{};
    if (GetFileTime(old, &created, &accessed, &written))
        SetFileTime(temporary, &created, nullptr, nullptr);
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    DWORD error = GetSecurityInfo(old, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                  &dacl, nullptr, &descriptor);
    CloseHandle(old);
    if (error != ERROR_SUCCESS)
        return Reason(error);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    // Wine shows a Unix file's mode as an access list; one the temporary has already is left
    // as it is.
    if (OwnAccessList(descriptor, dacl) && !SameAccessList(temporary, dacl))
        error = SetSecurityInfo(
            temporary, SE_FILE_OBJECT,
            DACL_SECURITY_INFORMATION |
                ((control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION
                                                    : UNPROTECTED_DACL_SECURITY_INFORMATION),
            nullptr, nullptr, dacl, nullptr);
    LocalFree(descriptor);
    if (error != ERROR_SUCCESS)
        return Reason(error);
    return {};
}

// An existing regular file, opened for writing only to learn whether the user may write it (a
// read-only file stays as it is) and what it is; INVALID_HANDLE_VALUE with the system's error.
HANDLE OpenExisting(const std::wstring &path) {
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    // Windows refuses to open a read-only file for writing; Wine running as root opens it all
    // the same, and a rename would replace it.
    BY_HANDLE_FILE_INFORMATION info{};
    if (handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &info) &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        CloseHandle(handle);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    return handle;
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
    std::shared_ptr<Folder> folder;  // kNamed, kPlaced: the file's folder
    std::string name;                // kNamed, kPlaced: the file's name in it
    std::string temporaryName;       // kNamed: the temporary's name in it
    std::string shownFolder;         // the folder as the path names it, for messages
};

void OutputFile::State::Release() {
    if (fd >= 0 && kind != Kind::kStandardOutput)
        _close(fd);
    fd = -1;
    if (!temporary.empty())
        DeleteFileW(temporary.c_str());
    temporary.clear();
    UnregisterTemporary(entry);
    temporaryName.clear();
    target.clear();
    replacing = false;
    finished = false;
    kind = Kind::kClosed;
    destination.reset();
    folder.reset();
    name.clear();
    shownFolder.clear();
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

ErrorOr<void> OutputFile::Open(const std::string &path, Temporary, Waiting, TemporaryNamer namer) {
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
    ErrorOr<std::shared_ptr<Folder>> shared = ShareFolder(folder);
    if (shared.is_error()) {
        s.Release();
        return shared.error();
    }
    s.folder = shared.release_value();
    s.name = Utf8FromWide(name);
    s.shownFolder = ShownFolder(path);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::wstring temporaryName =
            namer != nullptr ? WideFromUtf8(namer(s.name, "partial")) : TemporaryName(name);
        const std::wstring temporary = folder + temporaryName;
        s.entry = RegisterTemporary(temporary);
        // Shared for deletion, so that Ctrl+C can remove it while it is open; the access list
        // of a replaced file is written to it once it is whole.
        HANDLE handle = CreateFileW(temporary.c_str(), GENERIC_WRITE | WRITE_DAC,
                                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                    kept == 0 ? FILE_ATTRIBUTE_NORMAL : kept, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            s.temporary = temporary;
            s.temporaryName = Utf8FromWide(temporaryName);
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
                                      : CreateFileW(s.temporary.c_str(), GENERIC_WRITE | WRITE_DAC,
                                                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (handle == INVALID_HANDLE_VALUE)
                return LastReason();
            ErrorOr<void> carried = s.replacing ? CarryOver(s.target, handle) : ErrorOr<void>();
            // FlushFileBuffers writes the file's data and what NTFS keeps about it (its size,
            // times and security) and has the disk flush its cache.
            const bool flushed = !carried.is_error() && FlushFileBuffers(handle) != 0;
            const DWORD error = GetLastError();
            const bool closed = s.fd >= 0 ? _close(s.fd) == 0 : CloseHandle(handle) != 0;
            s.fd = -1;
            if (carried.is_error())
                return carried.error();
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
    return PlaceTemporary();
}

ErrorOr<void> OutputFile::SyncFolder() {
    State &s = *state_;
    if (!s.folder || !s.folder->placed.exchange(false))
        return {};
    return SyncNames(*s.folder);
}

bool OutputFile::HasTemporary() const {
    return state_->kind == State::Kind::kNamed;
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
    const State &s = *state_;
    if (s.kind != State::Kind::kNamed)
        return CrtReason(EBADF);
    return s.temporaryName;
}

ErrorOr<FileStatus> OutputFile::TemporaryStatus() const {
    const State &s = *state_;
    if (s.kind != State::Kind::kNamed)
        return CrtReason(EBADF);
    ErrorOr<std::optional<FileStatus>> status = StatAt(*s.folder, s.temporaryName);
    if (status.is_error())
        return status.error();
    if (!status.value())
        return Reason(ERROR_FILE_NOT_FOUND);
    return *status.value();
}

ErrorOr<void> OutputFile::PlaceTemporary() {
    State &s = *state_;
    if (s.kind != State::Kind::kNamed)
        return CrtReason(EBADF);
    TRY(Finish());
    // One rename by handle replaces the old file within the file system as one change; its
    // access list and creation time were given to the temporary as it was finished.
    TRY(RenameAt(*s.folder, s.temporaryName, *s.folder, s.name));
    s.temporary.clear();
    s.temporaryName.clear();
    UnregisterTemporary(s.entry);
    s.kind = State::Kind::kPlaced;
    s.folder->placed = true;
    return {};
}

void OutputFile::LeaveTemporary() {
    State &s = *state_;
    s.temporary.clear();
    UnregisterTemporary(s.entry);
}
