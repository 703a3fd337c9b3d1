#include "os/output_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <mutex>

#include "os/windows/wide.h"

namespace {

constexpr int kNameAttempts = 100;

Error LastReason() {
    return Error(SystemMessage(GetLastError()));
}

Error Reason(DWORD code) {
    return Error(SystemMessage(code));
}

// --- Temporaries, and the console events that must not leave them behind.

// A temporary from its creation until it is in place or removed. Ctrl+C, Ctrl+Break and a
// closed console window run the handler on a thread of their own; the lock keeps it from
// racing the thread that puts a file in place.
struct LiveTemporary {
    bool taken = false;
    HANDLE handle = INVALID_HANDLE_VALUE;  // while open
    std::wstring path;
};
LiveTemporary liveTemporaries[4];
std::mutex liveLock;

void Delete(LiveTemporary &t) {
    if (t.handle != INVALID_HANDLE_VALUE) {
        // Marked on the open handle, the file goes when the process's handles close.
        FILE_DISPOSITION_INFO disposition{TRUE};
        SetFileInformationByHandle(t.handle, FileDispositionInfo, &disposition, sizeof disposition);
    } else {
        DeleteFileW(t.path.c_str());
    }
}

// Ends the process as the system's own handler would, with the exit code of an interrupted
// program: not every one (Wine's) reports the interruption, and a run that wrote nothing must
// not end as if it had succeeded. The lock stays held, so no file is put in place after.
BOOL WINAPI RemoveTemporaries(DWORD) {
    liveLock.lock();
    for (LiveTemporary &t : liveTemporaries) {
        if (t.taken)
            Delete(t);
    }
    TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
    return TRUE;
}

int RegisterTemporary(HANDLE handle, const std::wstring &path) {
    static const bool installed = SetConsoleCtrlHandler(RemoveTemporaries, TRUE) != 0;
    (void)installed;
    const std::lock_guard lock(liveLock);
    for (LiveTemporary &t : liveTemporaries) {
        if (t.taken)
            continue;
        t = {true, handle, path};
        return int(&t - liveTemporaries);
    }
    return -1;
}

// The temporary's handle is closed (or about to be): the handler deletes it by name.
void TemporaryClosed(int slot) {
    if (slot < 0)
        return;
    const std::lock_guard lock(liveLock);
    liveTemporaries[slot].handle = INVALID_HANDLE_VALUE;
}

void UnregisterTemporary(int &slot) {
    if (slot < 0)
        return;
    const std::lock_guard lock(liveLock);
    liveTemporaries[slot] = {};
    slot = -1;
}

// A short name that no one else is likely to use; a clash only costs another attempt.
std::wstring TemporaryName() {
    static const wchar_t kLetters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
    static unsigned counter = 0;
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    uint64_t mixed = uint64_t(now.QuadPart) * 6364136223846793005u +
                     uint64_t(GetCurrentProcessId()) * 1442695040888963407u + ++counter;
    std::wstring name = L".egg-render-";
    for (int i = 0; i < 8; ++i) {
        name += kLetters[mixed % (sizeof kLetters / sizeof *kLetters - 1)];
        mixed /= 36;
    }
    return name + L".tmp";
}

// --- What a path names.

// The names that reach a device wherever they stand: CON, NUL, COM1 and the like, with or
// without an extension, and the \\.\ namespace.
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
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        // A console or pipe has no file identity: the handle's value stands for it, which
        // is what makes "-" meet standard output.
        if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
            return std::nullopt;
        return OutputDestination{~uint64_t(0), uint64_t(uintptr_t(handle)), name};
    }
    if (!GetFileInformationByHandle(handle, &info))
        return std::nullopt;
    return OutputDestination{info.dwVolumeSerialNumber,
                             uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow, name};
}

// The folder and name of a path, made absolute.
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

}  // namespace

std::optional<OutputDestination> OutputFile::StandardOutput() {
    return DestinationOfHandle(GetStdHandle(STD_OUTPUT_HANDLE));
}

OutputFile::~OutputFile() {
    Release();
}

ErrorOr<void> OutputFile::Open(const std::string &path, Temporary, Waiting) {
    Release();
    if (path == "-") {
        kind_ = Kind::kStandardOutput;
        fd_ = 1;
        destination_ = StandardOutput();
        return {};
    }
    const std::wstring wide = WideFromUtf8(path);
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    // A device is written in place; opening a pipe's name does not wait for anyone.
    if (IsDeviceName(wide)) {
        HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return LastReason();
        destination_ = DestinationOfHandle(handle);
        fd_ = DescriptorOf(handle);
        kind_ = Kind::kInPlace;
        return {};
    }
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return Error(std::strerror(EISDIR));
    std::wstring folder, name;
    DWORD kept = FILE_ATTRIBUTE_NORMAL;
    // An existing file is opened for writing only to learn whether the user may write it
    // (a read-only file stays as it is) and where it really is.
    HANDLE existing = CreateFileW(wide.c_str(), GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing != INVALID_HANDLE_VALUE) {
        if (GetFileType(existing) != FILE_TYPE_DISK) {
            destination_ = DestinationOfHandle(existing);
            fd_ = DescriptorOf(existing);
            kind_ = Kind::kInPlace;
            return {};
        }
        destination_ = DestinationOfHandle(existing);
        const std::wstring real = FinalPath(existing, wide);
        CloseHandle(existing);
        if (!SplitPath(real, folder, name))
            return LastReason();
        kept = attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                             FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
        replacing_ = true;
    } else {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND)
            return Reason(error);
        if (!SplitPath(wide, folder, name))
            return LastReason();
        HANDLE folderHandle = CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, share, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (folderHandle == INVALID_HANDLE_VALUE)
            return LastReason();
        destination_ = DestinationOfHandle(folderHandle, FoldedName(name));
        CloseHandle(folderHandle);
    }
    name_ = Utf8FromWide(folder + name);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::wstring temporary = folder + TemporaryName();
        slot_ = RegisterTemporary(INVALID_HANDLE_VALUE, temporary);
        HANDLE handle = CreateFileW(temporary.c_str(), GENERIC_WRITE | DELETE,
                                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                    kept == 0 ? FILE_ATTRIBUTE_NORMAL : kept, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            {
                const std::lock_guard lock(liveLock);
                if (slot_ >= 0)
                    liveTemporaries[slot_].handle = handle;
            }
            temporary_ = Utf8FromWide(temporary);
            fd_ = DescriptorOf(handle);
            kind_ = Kind::kNamed;
            return {};
        }
        const DWORD error = GetLastError();
        UnregisterTemporary(slot_);
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            Release();
            return Reason(error);
        }
    }
    Release();
    return Reason(ERROR_FILE_EXISTS);
}

ErrorOr<void> OutputFile::Commit() {
    ErrorOr<void> fault;
    switch (kind_) {
        case Kind::kClosed:
            fault = Error(std::strerror(EBADF));
            break;
        case Kind::kStandardOutput:
            break;
        case Kind::kInPlace:
            if (_close(fd_) != 0)
                fault = Error(std::strerror(errno));
            fd_ = -1;
            break;
        case Kind::kUnnamed:
        case Kind::kNamed:
            fault = CommitNamed();
            break;
    }
    Release();
    return fault;
}

ErrorOr<void> OutputFile::CommitNamed() {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd_));
    // The bytes reach the disk before the name does.
    if (!FlushFileBuffers(handle))
        return LastReason();
    const std::wstring temporary = WideFromUtf8(temporary_);
    const std::wstring target = WideFromUtf8(name_);
    // Held from the close to the rename, so that Ctrl+C finds the temporary either in its
    // place or gone.
    const std::lock_guard lock(liveLock);
    if (slot_ >= 0)
        liveTemporaries[slot_].handle = INVALID_HANDLE_VALUE;
    const int closed = _close(fd_);
    fd_ = -1;
    if (closed != 0)
        return Error(std::strerror(errno));
    if (replacing_) {
        // The replaced file's security, attributes and creation time pass to the new one.
        if (!ReplaceFileW(target.c_str(), temporary.c_str(), nullptr,
                          REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
            return LastReason();
        // The new name written through to the disk as MoveFileEx would.
        HANDLE placed = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (placed != INVALID_HANDLE_VALUE) {
            FlushFileBuffers(placed);
            CloseHandle(placed);
        }
    } else if (!MoveFileExW(temporary.c_str(), target.c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return LastReason();
    }
    temporary_.clear();
    if (slot_ >= 0)
        liveTemporaries[slot_] = {};
    slot_ = -1;
    return {};
}

void OutputFile::Release() {
    TemporaryClosed(slot_);
    if (fd_ >= 0 && kind_ != Kind::kStandardOutput)
        _close(fd_);
    fd_ = -1;
    if (!temporary_.empty())
        DeleteFileW(WideFromUtf8(temporary_).c_str());
    temporary_.clear();
    UnregisterTemporary(slot_);
    name_.clear();
    replacing_ = false;
    kind_ = Kind::kClosed;
    destination_.reset();
}
