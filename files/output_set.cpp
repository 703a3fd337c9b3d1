/*
 * Gathers a run's outputs and commits them as one batch. Opening a file adds an entry that owns
 * it, and recovers its folder when the file goes through a temporary. Committing checks that no
 * two temporaries would take the same name, then passes pointers to all the files to
 * CommitTogether.
 */
#include "files/output_set.h"

#include <map>
#include <tuple>
#include <vector>

#include "files/folder_recovery.h"
#include "files/placing.h"
#include "files/temporary_names.h"

Error CannotWrite(const std::string &path, const Error &reason) {
    return Error("cannot write " + path + ": " + reason.message());
}

ErrorOr<OutputFile *> OutputSet::Open(const std::string &path, OutputFile::Temporary temporary) {
    Entry &entry = entries_.emplace_back();
    entry.path = path;
    ErrorOr<void> opened =
        entry.file.Open(path, temporary, OutputFile::Waiting::kForAReader, PlacingTemporaryName);
    if (!opened.is_error() && entry.file.HasTemporary())
        opened = RecoverFolderOnce(entry.file.folder(), entry.file.shownFolder());
    if (opened.is_error()) {
        // The entry just added is the last one, so only the failed file is dropped and Commit
        // never sees it.
        entries_.pop_back();
        return CannotWrite(path, opened.error());
    }
    return &entry.file;
}

ErrorOr<void> OutputSet::CheckDistinct() const {
    std::map<std::tuple<uint64_t, uint64_t, std::string>, const Entry *> seen;
    for (const Entry &entry : entries_) {
        if (!entry.file.HasTemporary())
            continue;
        const Folder &folder = *entry.file.folder();
        // Keyed by the folder's identity, not the path's spelling: a/x and b/x collide when b is a
        // link to a.
        const auto [at, added] =
            seen.try_emplace({folder.device(), folder.inode(), entry.file.name()}, &entry);
        if (!added)
            return CannotWrite(entry.path, Error("now the same file as " + at->second->path));
    }
    return {};
}

ErrorOr<void> OutputSet::Commit() {
    TRY(CheckDistinct());
    std::vector<OutputFile *> files;
    for (Entry &entry : entries_)
        files.push_back(&entry.file);
    size_t failed = 0;
    // files follows the order of entries_, so the index left in failed also finds the path to
    // name.
    if (ErrorOr<void> committed = CommitTogether(files, &failed, &placedAny_); committed.is_error())
        return CannotWrite(entries_[failed].path, committed.error());
    return {};
}

void OutputSet::SetRecoveryReport(void (*report)(const std::string &line)) {
    ::SetRecoveryReport(report);
}
