#include "os/file_system.h"

// clang-format off
#include <windows.h>
#include <winternl.h>
#include <aclapi.h>
#include <bcrypt.h>
#include <sddl.h>
#include <knownfolders.h>
// clang-format on

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <mutex>
#include <set>
#include <vector>

#include "os/windows/temporaries.h"
#include "os/windows/wide.h"

// What the calls below rely on, as Microsoft documents it:
// - NTFS logs every change to its own structures (a name made, renamed or removed, a file's
//   size and security) as one transaction, redone or undone whole after a crash ("Recovering
//   Data with NTFS", Windows 2000 Resource Kit): a rename is all or nothing, but a file's data
//   is not protected unless it is flushed.
// - FlushFileBuffers "writes all the buffered information for a specified file to the device";
//   it is NtFlushBuffersFileEx with no flags, by which "file data and metadata in the file
//   cache will be written, and the underlying storage is synchronized to flush its cache"
//   (NTFS, ReFS, FAT, exFAT). That page allows a folder's handle, refused only for its
//   data-only flag: a folder is flushed as a file is, its names being its data.
// - A rename by handle (FILE_RENAME_INFORMATION, ReplaceIfExists) replaces the target within
//   the file system as one change. ReplaceFile, by contrast, is several steps, and documents
//   a failure (ERROR_UNABLE_TO_MOVE_REPLACEMENT) after which "the replaced file no longer
//   exists", and its REPLACEFILE_WRITE_THROUGH "is not supported": it is not used for files
//   that must be all old or all new.
// - LockFileEx locks are held by the handle; "if a process terminates with a portion of a file
//   locked or closes a file that has outstanding locks, the locks are unlocked by the operating
//   system" (LockFile), and an exclusive lock denies other processes reading and writing that
//   range, so a lock byte lies past anything the file holds.

// shlobj.h's own name for a shell folder clashes with ours; the function as documented.
extern "C" HRESULT WINAPI SHGetKnownFolderPath(const GUID &id, DWORD flags, HANDLE token,
                                               PWSTR *path);

namespace {

constexpr DWORD kKnownFolderCreate = 0x00008000;  // KF_FLAG_CREATE
constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Removing a name at once, while handles to its file stay open (Windows 10 1709 and later):
// FileDispositionInformationEx and its flags, as the driver kit defines them.
constexpr auto kDispositionEx = FILE_INFORMATION_CLASS(64);
constexpr ULONG kDispositionDelete = 0x1, kDispositionPosix = 0x2;

Error Reason(DWORD code) {
    return Error(SystemMessage(code));
}

Error LastReason() {
    return Reason(GetLastError());
}

Error StatusReason(NTSTATUS status) {
    return Reason(RtlNtStatusToDosError(status));
}

HANDLE Handle(intptr_t native) {
    return reinterpret_cast<HANDLE>(native);
}

bool Missing(NTSTATUS status) {
    const DWORD error = RtlNtStatusToDosError(status);
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// A name of one folder: none of the separators, a stream's colon, or the folder's own names,
// which the system would read as a path.
bool OneName(const std::wstring &name) {
    return !name.empty() && name != L"." && name != L".." &&
           name.find_first_of(std::wstring_view(L"\\/:\0", 4)) == std::wstring::npos;
}

}  // namespace

bool IsNameInFolder(std::string_view name) {
    return OneName(WideFromUtf8(std::string(name)));
}

namespace {

// The user's own SID and the owner the system gives the files this process makes (the same,
// or the Administrators group for an elevated process); a file either owns is the user's.
struct UserSids {
    std::vector<BYTE> user, owner;
};

const UserSids &Sids() {
    static const UserSids sids = [] {
        UserSids s;
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
            return s;
        BYTE buffer[512];
        DWORD length = 0;
        if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &length)) {
            const PSID sid = reinterpret_cast<TOKEN_USER *>(buffer)->User.Sid;
            s.user.assign(static_cast<BYTE *>(sid), static_cast<BYTE *>(sid) + GetLengthSid(sid));
        }
        if (GetTokenInformation(token, TokenOwner, buffer, sizeof buffer, &length)) {
            const PSID sid = reinterpret_cast<TOKEN_OWNER *>(buffer)->Owner;
            s.owner.assign(static_cast<BYTE *>(sid), static_cast<BYTE *>(sid) + GetLengthSid(sid));
        }
        CloseHandle(token);
        return s;
    }();
    return sids;
}

bool OwnedByUser(HANDLE handle) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                        nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    const UserSids &sids = Sids();
    const bool mine =
        owner != nullptr && ((!sids.user.empty() && EqualSid(owner, PSID(sids.user.data()))) ||
                             (!sids.owner.empty() && EqualSid(owner, PSID(sids.owner.data()))));
    LocalFree(descriptor);
    return mine;
}

// A security descriptor whose access list lets only the user in, not inherited from the
// folder: for the files of a run that no one else is to read or write.
class PrivateSecurity {
public:
    PrivateSecurity() {
        LPWSTR user = nullptr;
        if (Sids().user.empty() || !ConvertSidToStringSidW(PSID(Sids().user.data()), &user))
            return;
        const std::wstring text = std::wstring(L"D:P(A;;FA;;;") + user + L")";
        LocalFree(user);
        ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1,
                                                             &descriptor_, nullptr);
    }
    ~PrivateSecurity() { LocalFree(descriptor_); }
    PrivateSecurity(const PrivateSecurity &) = delete;
    PrivateSecurity &operator=(const PrivateSecurity &) = delete;
    PSECURITY_DESCRIPTOR get() const { return descriptor_; }

private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

// Opens name relative to the folder's handle, as the path reached it then, and never through
// a reparse point (a symbolic link or a junction is opened as itself).
NTSTATUS OpenAt(HANDLE folder, const std::wstring &name, ACCESS_MASK access, ULONG share,
                ULONG disposition, ULONG options, HANDLE *opened,
                PSECURITY_DESCRIPTOR security = nullptr) {
    *opened = INVALID_HANDLE_VALUE;
    UNICODE_STRING text{USHORT(name.size() * sizeof(wchar_t)),
                        USHORT(name.size() * sizeof(wchar_t)), const_cast<wchar_t *>(name.data())};
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, security);
    IO_STATUS_BLOCK io{};
    HANDLE handle = nullptr;
    const NTSTATUS status = NtCreateFile(
        &handle, access | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL, share,
        disposition, options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    if (NT_SUCCESS(status))
        *opened = handle;
    return status;
}

// name in folder opened as OpenAt does, the name checked first.
ErrorOr<SystemFile> OpenName(const Folder &folder, const std::string &name, ACCESS_MASK access,
                             ULONG share, ULONG disposition, ULONG options,
                             PSECURITY_DESCRIPTOR security = nullptr) {
    const std::wstring wide = WideFromUtf8(name);
    if (!OneName(wide))
        return Reason(ERROR_INVALID_NAME);
    HANDLE handle = INVALID_HANDLE_VALUE;
    const NTSTATUS status = OpenAt(Handle(folder.native()), wide, access, share, disposition,
                                   options, &handle, security);
    if (!NT_SUCCESS(status))
        return StatusReason(status);
    return SystemFile(intptr_t(handle));
}

FileStatus StatusOf(HANDLE handle, bool askOwner) {
    FileStatus s;
    BY_HANDLE_FILE_INFORMATION info{};
    // What is not a file on a disk (a FIFO that Wine shows from a Unix folder) is no file of
    // ours.
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info))
        return s;
    s.type = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? FileStatus::Type::kLink
             : (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)   ? FileStatus::Type::kFolder
                                                                    : FileStatus::Type::kRegular;
    s.device = info.dwVolumeSerialNumber;
    s.inode = uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    s.size = uint64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
    s.ownedByUser = askOwner && OwnedByUser(handle);
    return s;
}

// Sets the file's name by handle: a rename, or a new link, relative to the folder's handle.
NTSTATUS SetName(HANDLE file, FILE_INFORMATION_CLASS what, HANDLE folder, const std::wstring &name,
                 bool replace) {
    std::vector<BYTE> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
    auto *info = reinterpret_cast<FILE_RENAME_INFO *>(buffer.data());
    info->ReplaceIfExists = replace ? TRUE : FALSE;
    info->RootDirectory = folder;
    info->FileNameLength = DWORD(name.size() * sizeof(wchar_t));
    std::copy(name.begin(), name.end(), info->FileName);
    IO_STATUS_BLOCK io{};
    return NtSetInformationFile(file, &io, info, ULONG(buffer.size()), what);
}

// The byte locks this process holds, by handle: a second lock through one handle is the lock
// it has, as a lock of an open file description is on other systems, where Windows would make
// the holder wait for itself.
std::mutex heldLock;
std::set<std::pair<intptr_t, uint64_t>> heldBytes;

uint32_t Hash(std::string_view text) {
    uint32_t hash = 2166136261u;
    for (const unsigned char c : text)
        hash = (hash ^ c) * 16777619u;
    return hash;
}

std::string Letters(uint64_t value, int count) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string tag;
    for (int i = 0; i < count; ++i, value /= 36)
        tag += kLetters[value % 36];
    return tag;
}

}  // namespace

SystemFile &SystemFile::operator=(SystemFile &&other) noexcept {
    if (this != &other) {
        if (valid())
            CloseHandle(Handle(native_));
        native_ = other.native_;
        other.native_ = kNone;
    }
    return *this;
}

SystemFile::~SystemFile() {
    if (valid())
        CloseHandle(Handle(native_));
}

ErrorOr<std::shared_ptr<Folder>> Folder::Open(const std::string &path) {
    // Enough to look names up in it; what lists or flushes it opens it again for that.
    HANDLE handle =
        CreateFileW(WideFromUtf8(path).c_str(), FILE_TRAVERSE | FILE_READ_ATTRIBUTES, kShareAll,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return LastReason();
    return Adopt(SystemFile(intptr_t(handle)));
}

ErrorOr<std::shared_ptr<Folder>> Folder::Adopt(SystemFile opened) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(Handle(opened.native()), &info))
        return LastReason();
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return Reason(ERROR_DIRECTORY);
    return std::shared_ptr<Folder>(
        new Folder(std::move(opened), info.dwVolumeSerialNumber,
                   uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow));
}

ErrorOr<std::string> Folder::Path() const {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetFinalPathNameByHandleW(Handle(native()), path.data(), DWORD(path.size()),
                                                  FILE_NAME_NORMALIZED);
        if (n == 0)
            return LastReason();
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(n + 1);
    }
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0)
        path = L"\\\\" + path.substr(8);
    else if (path.rfind(L"\\\\?\\", 0) == 0)
        path = path.substr(4);
    return Utf8FromWide(path);
}

ErrorOr<std::optional<FileStatus>> StatAt(const Folder &folder, const std::string &name) {
    const std::wstring wide = WideFromUtf8(name);
    if (!OneName(wide))
        return Reason(ERROR_INVALID_NAME);
    HANDLE handle = INVALID_HANDLE_VALUE;
    // Attributes are read whatever other handles share; the owner where the user may read it.
    bool askOwner = true;
    NTSTATUS status = OpenAt(Handle(folder.native()), wide, FILE_READ_ATTRIBUTES | READ_CONTROL,
                             kShareAll, FILE_OPEN, 0, &handle);
    if (RtlNtStatusToDosError(status) == ERROR_ACCESS_DENIED) {
        askOwner = false;
        status = OpenAt(Handle(folder.native()), wide, FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN,
                        0, &handle);
    }
    if (Missing(status))
        return std::optional<FileStatus>();
    if (!NT_SUCCESS(status))
        return StatusReason(status);
    const SystemFile opened{intptr_t(handle)};
    return std::optional<FileStatus>(StatusOf(handle, askOwner));
}

ErrorOr<FileStatus> StatOpen(const SystemFile &file) {
    return StatusOf(Handle(file.native()), true);
}

ErrorOr<SystemFile> OpenToRead(const Folder &folder, const std::string &name) {
    return OpenName(folder, name, GENERIC_READ, kShareAll, FILE_OPEN, FILE_NON_DIRECTORY_FILE);
}

ErrorOr<SystemFile> CreateNew(const Folder &folder, const std::string &name) {
    const PrivateSecurity security;
    return OpenName(folder, name, GENERIC_READ | GENERIC_WRITE | DELETE,
                    FILE_SHARE_READ | FILE_SHARE_DELETE, FILE_CREATE, FILE_NON_DIRECTORY_FILE,
                    security.get());
}

ErrorOr<std::string> ReadAtMost(const SystemFile &file, uint64_t limit) {
    std::string text;
    char buffer[65536];
    for (;;) {
        OVERLAPPED at{};
        at.Offset = DWORD(text.size());
        at.OffsetHigh = DWORD(uint64_t(text.size()) >> 32);
        DWORD n = 0;
        if (!ReadFile(Handle(file.native()), buffer, sizeof buffer, &n, &at)) {
            if (GetLastError() == ERROR_HANDLE_EOF)
                return text;
            return LastReason();
        }
        if (n == 0)
            return text;
        if (text.size() + n > limit)
            return Reason(ERROR_FILE_TOO_LARGE);
        text.append(buffer, n);
    }
}

ErrorOr<void> WriteAll(const SystemFile &file, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = DWORD(std::min<size_t>(bytes.size(), 1u << 30));
        DWORD n = 0;
        if (!WriteFile(Handle(file.native()), bytes.data(), chunk, &n, nullptr))
            return LastReason();
        if (n == 0)
            return Reason(ERROR_WRITE_FAULT);
        bytes.remove_prefix(n);
    }
    return {};
}

ErrorOr<void> SyncFile(const SystemFile &file) {
    // FlushFileBuffers: the data and what NTFS keeps about the file (its size, security and
    // attributes), and the disk's own cache flushed (NtFlushBuffersFileEx, no flags).
    if (!FlushFileBuffers(Handle(file.native())))
        return LastReason();
    return {};
}

ErrorOr<void> SyncNames(const Folder &folder) {
    // The folder's handle itself only looks names up: one that may write it is flushed, the
    // empty name opening the folder that the handle holds.
    HANDLE handle = INVALID_HANDLE_VALUE;
    const NTSTATUS status = OpenAt(Handle(folder.native()), L"", FILE_ADD_FILE, kShareAll,
                                   FILE_OPEN, FILE_DIRECTORY_FILE, &handle);
    if (RtlNtStatusToDosError(status) == ERROR_ACCESS_DENIED)
        return {};
    if (!NT_SUCCESS(status))
        return StatusReason(status);
    const SystemFile opened{intptr_t(handle)};
    // FlushFileBuffers of a folder's handle: its names are its data, written with NTFS's log
    // of the changes to them (NtFlushBuffersFileEx refuses a folder's handle only for its
    // data-only flag).
    if (!FlushFileBuffers(handle))
        return LastReason();
    return {};
}

bool SyncOfFileCoversItsName(const Folder &) {
    // Nothing Microsoft documents says a file's flush carries its name: the folder is flushed.
    return false;
}

ErrorOr<void> RenameAt(const Folder &from, const std::string &fromName, const Folder &to,
                       const std::string &toName) {
    const std::wstring wide = WideFromUtf8(toName);
    if (!OneName(wide))
        return Reason(ERROR_INVALID_NAME);
    ErrorOr<SystemFile> file = OpenName(from, fromName, DELETE, kShareAll, FILE_OPEN, 0);
    if (file.is_error())
        return file.error();
    // FILE_RENAME_INFORMATION with ReplaceIfExists: the temporary takes the name and the old
    // file goes in one change that NTFS logs as one transaction, redone or undone whole after a
    // crash; the folder's flush (SyncNames) makes it durable. The file keeps its file id.
    const NTSTATUS status = SetName(Handle(file.value().native()), FileRenameInformation,
                                    Handle(to.native()), wide, true);
    if (!NT_SUCCESS(status))
        return StatusReason(status);
    return {};
}

ErrorOr<bool> LinkNew(const Folder &folder, const std::string &from, const std::string &to) {
    const std::wstring wide = WideFromUtf8(to);
    if (!OneName(wide))
        return Reason(ERROR_INVALID_NAME);
    ErrorOr<SystemFile> file =
        OpenName(folder, from, FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN, FILE_NON_DIRECTORY_FILE);
    if (file.is_error())
        return file.error();
    const NTSTATUS status = SetName(Handle(file.value().native()), FileLinkInformation,
                                    Handle(folder.native()), wide, false);
    const DWORD error = RtlNtStatusToDosError(status);
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
        return false;
    if (!NT_SUCCESS(status))
        return StatusReason(status);
    return true;
}

ErrorOr<void> RemoveAt(const Folder &folder, const std::string &name) {
    const std::wstring wide = WideFromUtf8(name);
    if (!OneName(wide))
        return Reason(ERROR_INVALID_NAME);
    HANDLE handle = INVALID_HANDLE_VALUE;
    const NTSTATUS status =
        OpenAt(Handle(folder.native()), wide, DELETE, kShareAll, FILE_OPEN, 0, &handle);
    if (Missing(status))
        return {};
    if (!NT_SUCCESS(status))
        return StatusReason(status);
    const SystemFile opened{intptr_t(handle)};
    // The name goes at once where the system can (Windows 10's POSIX semantics), otherwise
    // once the last handle to the file closes.
    ULONG now = kDispositionDelete | kDispositionPosix;
    IO_STATUS_BLOCK io{};
    if (NT_SUCCESS(NtSetInformationFile(handle, &io, &now, sizeof now, kDispositionEx)))
        return {};
    FILE_DISPOSITION_INFO later{TRUE};
    if (!SetFileInformationByHandle(handle, FileDispositionInfo, &later, sizeof later))
        return LastReason();
    return {};
}

ErrorOr<std::vector<std::string>> ListNames(const Folder &folder) {
    HANDLE handle = INVALID_HANDLE_VALUE;
    const NTSTATUS status = OpenAt(Handle(folder.native()), L"", FILE_LIST_DIRECTORY, kShareAll,
                                   FILE_OPEN, FILE_DIRECTORY_FILE, &handle);
    if (!NT_SUCCESS(status))
        return StatusReason(status);
    const SystemFile opened{intptr_t(handle)};
    std::vector<std::string> names;
    alignas(8) BYTE buffer[65536];
    for (;;) {
        if (!GetFileInformationByHandleEx(handle, FileFullDirectoryInfo, buffer, sizeof buffer)) {
            if (GetLastError() == ERROR_NO_MORE_FILES)
                return names;
            return LastReason();
        }
        for (DWORD at = 0;;) {
            const auto *entry = reinterpret_cast<const FILE_FULL_DIR_INFO *>(buffer + at);
            const std::wstring_view name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..")
                names.push_back(Utf8FromWide(name));
            if (entry->NextEntryOffset == 0)
                break;
            at += entry->NextEntryOffset;
        }
    }
}

ErrorOr<std::shared_ptr<Folder>> PrivateFolder() {
    // The user's local application data, which the system gives the user alone, and a folder
    // in it of the program's: the same for each process of the user whatever its environment
    // says.
    PWSTR data = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, kKnownFolderCreate, nullptr, &data)))
        return Reason(ERROR_PATH_NOT_FOUND);
    const std::wstring path = std::wstring(data) + L"\\egg-render";
    CoTaskMemFree(data);
    if (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return LastReason();
    HANDLE handle = CreateFileW(path.c_str(), FILE_TRAVERSE | FILE_READ_ATTRIBUTES | READ_CONTROL,
                                kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return LastReason();
    SystemFile file{intptr_t(handle)};
    const FileStatus status = StatusOf(handle, true);
    if (status.type != FileStatus::Type::kFolder || !status.ownedByUser)
        return Error(Utf8FromWide(path) + " is not a folder of this user's alone");
    return Folder::Adopt(std::move(file));
}

ErrorOr<SystemFile> OpenLockFile(const Folder &folder, const std::string &name) {
    const PrivateSecurity security;
    ErrorOr<SystemFile> file =
        OpenName(folder, name, GENERIC_READ | GENERIC_WRITE | READ_CONTROL, kShareAll, FILE_OPEN_IF,
                 FILE_NON_DIRECTORY_FILE, security.get());
    if (file.is_error())
        return file.error();
    const FileStatus status = StatusOf(Handle(file.value().native()), true);
    if (status.type != FileStatus::Type::kRegular || !status.ownedByUser)
        return Error(name + " is not a lock file of this user's");
    return file;
}

ErrorOr<void> LockByte(const SystemFile &file, uint64_t offset) {
    {
        const std::lock_guard guard(heldLock);
        if (heldBytes.count({file.native(), offset}) != 0)
            return {};
    }
    OVERLAPPED at{};
    at.Offset = DWORD(offset);
    at.OffsetHigh = DWORD(offset >> 32);
    // LockFileEx waits on a handle opened for synchronous use; the console's events end the
    // process, and with it the wait and, by the system, the lock.
    if (!LockFileEx(Handle(file.native()), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at))
        return LastReason();
    const std::lock_guard guard(heldLock);
    heldBytes.insert({file.native(), offset});
    return {};
}

ErrorOr<bool> TryLockByte(const SystemFile &file, uint64_t offset) {
    {
        const std::lock_guard guard(heldLock);
        if (heldBytes.count({file.native(), offset}) != 0)
            return true;
    }
    OVERLAPPED at{};
    at.Offset = DWORD(offset);
    at.OffsetHigh = DWORD(offset >> 32);
    if (!LockFileEx(Handle(file.native()), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                    1, 0, &at)) {
        if (GetLastError() == ERROR_LOCK_VIOLATION || GetLastError() == ERROR_IO_PENDING)
            return false;
        return LastReason();
    }
    const std::lock_guard guard(heldLock);
    heldBytes.insert({file.native(), offset});
    return true;
}

void UnlockByte(const SystemFile &file, uint64_t offset) {
    {
        const std::lock_guard guard(heldLock);
        if (heldBytes.erase({file.native(), offset}) == 0)
            return;
    }
    OVERLAPPED at{};
    at.Offset = DWORD(offset);
    at.OffsetHigh = DWORD(offset >> 32);
    UnlockFileEx(Handle(file.native()), 0, 1, 0, &at);
}

std::string UserTag() {
    // The user's SID, which the system gives no other account, made short.
    LPSTR text = nullptr;
    if (Sids().user.empty() || !ConvertSidToStringSidA(PSID(Sids().user.data()), &text))
        return "0";
    const std::string sid = text;
    LocalFree(text);
    return Letters(uint64_t(Hash(sid)) << 32 | Hash(sid + "/"), 10);
}

std::string MachineTag() {
    // The machine's identity as the system keeps it; its name otherwise.
    wchar_t identity[128] = {};
    DWORD size = sizeof identity;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", L"MachineGuid",
                     RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY, nullptr, identity,
                     &size) != ERROR_SUCCESS) {
        DWORD length = DWORD(std::size(identity));
        if (!GetComputerNameExW(ComputerNamePhysicalDnsFullyQualified, identity, &length))
            identity[0] = L'\0';
    }
    return Letters(Hash(Utf8FromWide(identity)), 4);
}

void RandomBytes(std::span<uint8_t> bytes) {
    if (BCRYPT_SUCCESS(BCryptGenRandom(nullptr, bytes.data(), ULONG(bytes.size()),
                                       BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        return;
    // Without the system's randomness: the process and the time, mixed.
    static std::atomic<uint64_t> counter{0};
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    uint64_t mixed = uint64_t(GetCurrentProcessId()) * 6364136223846793005u +
                     uint64_t(now.QuadPart) * 1442695040888963407u + ++counter;
    for (uint8_t &byte : bytes) {
        mixed = mixed * 6364136223846793005u + 1;
        byte = uint8_t(mixed >> 56);
    }
}

struct RemovedBySignal::Entry {
    RegisteredTemporary *registered;
};

RemovedBySignal::RemovedBySignal(const Folder &folder, const std::string &name)
    : entry_(new Entry{nullptr}) {
    // The console's events remove by path: the folder's path now, which a run does not move.
    const ErrorOr<std::string> path = folder.Path();
    if (!path.is_error())
        entry_->registered = RegisterTemporary(WideFromUtf8(path.value() + "\\" + name));
}

RemovedBySignal::~RemovedBySignal() {
    UnregisterTemporary(entry_->registered);
    delete entry_;
}
