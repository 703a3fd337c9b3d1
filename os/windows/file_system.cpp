// The file calls of placing several files as one, not yet given on Windows: every call fails
// and names what it is, so that nothing relies on them there, and each file is placed alone.
#include "os/file_system.h"

#include <windows.h>

#include <cerrno>
#include <cstring>

namespace {

Error Missing() {
    return Error(std::strerror(ENOSYS));
}

}  // namespace

SystemFile &SystemFile::operator=(SystemFile &&other) noexcept {
    if (this != &other) {
        if (valid())
            CloseHandle(reinterpret_cast<HANDLE>(native_));
        native_ = other.native_;
        other.native_ = kNone;
    }
    return *this;
}

SystemFile::~SystemFile() {
    if (valid())
        CloseHandle(reinterpret_cast<HANDLE>(native_));
}

ErrorOr<std::shared_ptr<Folder>> Folder::Open(const std::string &) {
    return Missing();
}

ErrorOr<std::shared_ptr<Folder>> Folder::Adopt(SystemFile) {
    return Missing();
}

ErrorOr<std::string> Folder::Path() const {
    return Missing();
}

ErrorOr<std::optional<FileStatus>> StatAt(const Folder &, const std::string &) {
    return Missing();
}

ErrorOr<FileStatus> StatOpen(const SystemFile &) {
    return Missing();
}

ErrorOr<SystemFile> OpenToRead(const Folder &, const std::string &) {
    return Missing();
}

ErrorOr<SystemFile> CreateNew(const Folder &, const std::string &) {
    return Missing();
}

ErrorOr<std::string> ReadAtMost(const SystemFile &, uint64_t) {
    return Missing();
}

ErrorOr<void> WriteAll(const SystemFile &, std::string_view) {
    return Missing();
}

ErrorOr<void> SyncFile(const SystemFile &) {
    return Missing();
}

ErrorOr<void> SyncNames(const Folder &) {
    return Missing();
}

bool SyncOfFileCoversItsName(const Folder &) {
    return false;
}

ErrorOr<void> RenameAt(const Folder &, const std::string &, const Folder &, const std::string &) {
    return Missing();
}

ErrorOr<bool> LinkNew(const Folder &, const std::string &, const std::string &) {
    return Missing();
}

ErrorOr<void> RemoveAt(const Folder &, const std::string &) {
    return Missing();
}

ErrorOr<std::vector<std::string>> ListNames(const Folder &) {
    return Missing();
}

ErrorOr<std::shared_ptr<Folder>> PrivateFolder() {
    return Missing();
}

ErrorOr<SystemFile> OpenLockFile(const Folder &, const std::string &) {
    return Missing();
}

ErrorOr<void> LockByte(const SystemFile &, uint64_t) {
    return Missing();
}

ErrorOr<bool> TryLockByte(const SystemFile &, uint64_t) {
    return Missing();
}

void UnlockByte(const SystemFile &, uint64_t) {}

std::string UserTag() {
    return "0";
}

std::string MachineTag() {
    return "0000";
}

void RandomBytes(std::span<uint8_t> bytes) {
    static uint64_t state = GetTickCount64() ^ (uint64_t(GetCurrentProcessId()) << 32);
    for (uint8_t &b : bytes) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        b = uint8_t(state >> 56);
    }
}

struct RemovedBySignal::Entry {};

RemovedBySignal::RemovedBySignal(const Folder &, const std::string &) : entry_(nullptr) {}

RemovedBySignal::~RemovedBySignal() = default;
