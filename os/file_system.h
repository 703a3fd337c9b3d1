// The file system calls that putting several files in place as one is built on, alike on every
// system: a folder held by what it is rather than by its path, the names in it stated, opened
// without following a link and without waiting, made durable, renamed, linked and listed, and
// locks that end with the process that holds them.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error_or.h"

// Whether name is one name of a folder on this system, as the calls below take it: not empty,
// not the folder's own names "." and "..", and without what the system reads as a path (a
// separator, NUL, and on Windows a stream's colon).
bool IsNameInFolder(std::string_view name);

// What a name in a folder is, without following it where it is a link.
struct FileStatus {
    enum class Type { kRegular, kFolder, kLink, kOther };
    Type type = Type::kOther;
    uint64_t device = 0;  // the file system
    uint64_t inode = 0;   // the file in it; a rename keeps it
    uint64_t size = 0;
    bool ownedByUser = false;  // owned by the user that this process runs as
};

// A file opened by the calls below; closed when it goes.
class SystemFile {
public:
    SystemFile() = default;
    explicit SystemFile(intptr_t native) : native_(native) {}
    SystemFile(SystemFile &&other) noexcept : native_(other.native_) { other.native_ = kNone; }
    SystemFile &operator=(SystemFile &&other) noexcept;
    SystemFile(const SystemFile &) = delete;
    SystemFile &operator=(const SystemFile &) = delete;
    ~SystemFile();

    bool valid() const { return native_ != kNone; }
    intptr_t native() const { return native_; }  // a descriptor, or a HANDLE on Windows

private:
    static constexpr intptr_t kNone = -1;
    intptr_t native_ = kNone;
};

// A folder, held by what it is: names are looked up in it whatever becomes of the path that
// reached it. Shared by the files in it.
class Folder {
public:
    // The folder that path names, links followed.
    static ErrorOr<std::shared_ptr<Folder>> Open(const std::string &path);
    // Takes a folder already opened as a SystemFile would hold it (an O_PATH descriptor; a
    // handle opened with backup semantics on Windows).
    static ErrorOr<std::shared_ptr<Folder>> Adopt(SystemFile opened);

    uint64_t device() const { return device_; }
    uint64_t inode() const { return inode_; }
    intptr_t native() const { return file_.native(); }
    // Its absolute path as the system tells it now, for what other folders must find of it.
    ErrorOr<std::string> Path() const;

    // Set when a name was put in place in it since its names were last made durable.
    std::atomic<bool> placed{false};

private:
    Folder(SystemFile file, uint64_t device, uint64_t inode)
        : file_(std::move(file)), device_(device), inode_(inode) {}
    SystemFile file_;
    uint64_t device_;
    uint64_t inode_;
};

// name in folder, not followed where it is a link; nullopt where there is no such name.
ErrorOr<std::optional<FileStatus>> StatAt(const Folder &folder, const std::string &name);
ErrorOr<FileStatus> StatOpen(const SystemFile &file);

// Opens name in folder for reading: never through a link, and never waiting (a FIFO, a device
// or a lock held elsewhere fails or opens at once); what it opened is for the caller to state.
ErrorOr<SystemFile> OpenToRead(const Folder &folder, const std::string &name);
// Makes name in folder, which must not exist, as a file only this user may read or write.
ErrorOr<SystemFile> CreateNew(const Folder &folder, const std::string &name);
// At most limit bytes of the file from its start; a longer file is an error.
ErrorOr<std::string> ReadAtMost(const SystemFile &file, uint64_t limit);
ErrorOr<void> WriteAll(const SystemFile &file, std::string_view bytes);
// Makes the file's bytes and what is kept about it (its mode, access list) durable.
ErrorOr<void> SyncFile(const SystemFile &file);

// Makes the names made, renamed and removed in folder durable. A folder that the user may not
// read, which some systems cannot sync, is left to the system.
ErrorOr<void> SyncNames(const Folder &folder);
// Whether making a new file durable makes its name durable too, as on the file systems whose
// journal keeps the order of their changes; elsewhere SyncNames must follow.
bool SyncOfFileCoversItsName(const Folder &folder);
// Renames from in one folder to to in another (or the same), replacing what to names.
ErrorOr<void> RenameAt(const Folder &from, const std::string &fromName, const Folder &to,
                       const std::string &toName);
// Gives the file from in folder the name to as well; false where to exists, which stays.
ErrorOr<bool> LinkNew(const Folder &folder, const std::string &from, const std::string &to);
// Removes name from folder; nothing where it is gone already.
ErrorOr<void> RemoveAt(const Folder &folder, const std::string &name);
// The names in folder; an error where the user may not read it.
ErrorOr<std::vector<std::string>> ListNames(const Folder &folder);

// A folder that only this user may write, the same for each of its processes on this machine,
// for what the user's runs share: their locks.
ErrorOr<std::shared_ptr<Folder>> PrivateFolder();
// Opens name in folder for locking, made where missing: never through a link, never waiting,
// and only a regular file of this user's.
ErrorOr<SystemFile> OpenLockFile(const Folder &folder, const std::string &name);
// Locks of one byte of a lock file, each at its offset; a process's locks end with it. Lock
// waits for the byte, and a signal that ends the process ends the wait. Locks taken through one
// SystemFile do not exclude each other.
ErrorOr<void> LockByte(const SystemFile &file, uint64_t offset);
// Takes the byte where no one else holds it; false where another does.
ErrorOr<bool> TryLockByte(const SystemFile &file, uint64_t offset);
void UnlockByte(const SystemFile &file, uint64_t offset);

// The user this process runs as, and the machine, as short names of letters and digits.
std::string UserTag();
std::string MachineTag();
// Bytes that no other process will draw alike.
void RandomBytes(std::span<uint8_t> bytes);

// While one lives, the signals that end the process remove name in folder first.
class RemovedBySignal {
public:
    RemovedBySignal(const Folder &folder, const std::string &name);
    ~RemovedBySignal();
    RemovedBySignal(const RemovedBySignal &) = delete;
    RemovedBySignal &operator=(const RemovedBySignal &) = delete;

private:
    struct Entry;
    Entry *entry_;
};
