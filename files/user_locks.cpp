/*
 * Locks single bytes of one lock file, to mark live runs and to give a folder one holder at a
 * time. TheLockFile opens it on first use and keeps the result, an error included, for the rest of
 * the process. FolderLocks claims a byte first in heldHere, against this process's other threads,
 * and then in the file, against other processes.
 */
#include "files/user_locks.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>

namespace {

// The bytes of the lock file: a run's mark at its number, below 2^31; a folder's lock at 2^32
// and above, by a hash of the folder. Two folders that share a hash only share their turns.
constexpr uint64_t kRuns = uint64_t(1) << 31;
constexpr uint64_t kFolders = uint64_t(1) << 32;

struct LockFile {
    std::optional<Error> error;
    SystemFile file;
};

const LockFile &TheLockFile() {
    static const LockFile lockFile = [] {
        LockFile made;
        ErrorOr<std::shared_ptr<Folder>> folder = PrivateFolder();
        if (folder.is_error()) {
            made.error = folder.error();
            return made;
        }
        ErrorOr<SystemFile> file = OpenLockFile(*folder.value(), "egg-render.locks");
        if (file.is_error())
            made.error = file.error();
        else
            made.file = file.release_value();
        return made;
    }();
    return lockFile;
}

uint64_t FolderByte(const Folder &folder) {
    // Runs must reach the same byte for the same folder, or they would not exclude each other; a
    // changed hash would part new runs from those still going.
    uint64_t hash = 14695981039346656037u;
    for (const uint64_t part : {folder.device(), folder.inode()}) {
        for (int i = 0; i < 8; ++i)
            hash = (hash ^ ((part >> (i * 8)) & 0xff)) * 1099511628211u;
    }
    return kFolders + hash % kRuns;
}

// The bytes that this process's threads hold: the system does not keep them from each other.
std::mutex heldLock;
std::condition_variable heldChanged;
std::set<uint64_t> heldHere;

}  // namespace

uint32_t ThisRun() {
    static const uint32_t run = [] {
        const LockFile &lockFile = TheLockFile();
        if (lockFile.error)
            return uint32_t(0);
        for (int attempt = 0; attempt < 32; ++attempt) {
            uint8_t bytes[4];
            RandomBytes(bytes);
            const uint32_t candidate =
                uint32_t(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | (bytes[3] & 0x7f) << 24);
            // 0 stands for a run without a mark, so it is not used; the mask on the last byte
            // keeps the number below kRuns.
            if (candidate == 0)
                continue;
            ErrorOr<bool> taken = TryLockByte(lockFile.file, candidate);
            if (!taken.is_error() && taken.value())
                return candidate;
        }
        return uint32_t(0);
    }();
    return run;
}

bool RunMayBeLive(uint32_t run) {
    // This run is ruled out before the probe: the system does not refuse a process its own byte,
    // and the UnlockByte below would then drop the mark.
    if (run == 0 || run >= kRuns || run == ThisRun())
        return true;
    const LockFile &lockFile = TheLockFile();
    if (lockFile.error)
        return true;
    ErrorOr<bool> taken = TryLockByte(lockFile.file, run);
    if (taken.is_error() || !taken.value())
        return true;
    UnlockByte(lockFile.file, run);
    return false;
}

ErrorOr<std::unique_ptr<FolderLocks>> FolderLocks::Take(
    const std::vector<const Folder *> &folders) {
    const LockFile &lockFile = TheLockFile();
    if (lockFile.error)
        return Error("cannot take this user's lock: " + lockFile.error->message());
    std::vector<uint64_t> bytes;
    for (const Folder *folder : folders)
        bytes.push_back(FolderByte(*folder));
    std::sort(bytes.begin(), bytes.end());
    // Two folders may share a byte, and a byte listed twice would make this thread wait for itself
    // without end.
    bytes.erase(std::unique(bytes.begin(), bytes.end()), bytes.end());
    std::unique_ptr<FolderLocks> locks(new FolderLocks);
    for (const uint64_t byte : bytes) {
        {
            std::unique_lock guard(heldLock);
            heldChanged.wait(guard, [byte] { return !heldHere.contains(byte); });
            heldHere.insert(byte);
        }
        // heldLock is free during this wait, so threads that want other folders can go on.
        if (ErrorOr<void> locked = LockByte(lockFile.file, byte); locked.is_error()) {
            // Only this byte is undone here. Those in held_ go with locks, whose destructor takes
            // heldLock once this guard has let it go.
            const std::lock_guard guard(heldLock);
            heldHere.erase(byte);
            heldChanged.notify_all();
            return Error("cannot take this user's lock: " + locked.error().message());
        }
        locks->held_.push_back(byte);
    }
    return locks;
}

FolderLocks::~FolderLocks() {
    const LockFile &lockFile = TheLockFile();
    const std::lock_guard guard(heldLock);
    for (auto byte = held_.rbegin(); byte != held_.rend(); ++byte) {
        // The byte is unlocked while heldHere still claims it. If the claim went first and
        // heldLock were let go between, another thread could take the byte and lose it to this
        // call.
        UnlockByte(lockFile.file, *byte);
        heldHere.erase(*byte);
    }
    heldChanged.notify_all();
}
