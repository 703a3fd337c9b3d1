#include "files/placing.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <optional>
#include <system_error>
#include <vector>

#include "base/joining_thread.h"
#include "files/folder_recovery.h"
#include "files/placing_journal.h"
#include "files/temporary_names.h"
#include "files/user_locks.h"
#include "os/signals.h"

namespace {

// Threads that finish files side by side, for the file system to commit them together.
constexpr size_t kFinishThreads = 8;

// Finishes every file, several at a time; the failure is the first in the order of the files.
ErrorOr<void> FinishAll(std::span<OutputFile *const> files, size_t *failed) {
    std::vector<std::optional<Error>> failures(files.size());
    std::atomic<size_t> next{0};
    const auto finish = [&] {
        for (size_t i; (i = next++) < files.size();) {
            if (ErrorOr<void> done = files[i]->Finish(); done.is_error())
                failures[i] = done.release_error();
        }
    };
    {
        // Helpers only share the work: where the system starts fewer, fewer do it.
        std::vector<JoiningThread> helpers;
        try {
            while (helpers.size() + 1 < std::min(kFinishThreads, files.size()))
                helpers.emplace_back(finish);
        } catch (const std::system_error &) {
        }
        finish();
    }
    for (size_t i = 0; i < files.size(); ++i) {
        if (failures[i]) {
            *failed = i;
            return *std::move(failures[i]);
        }
    }
    return {};
}

// Places each file and then syncs their folders, where no signal comes between them.
ErrorOr<void> PlaceEach(std::span<OutputFile *const> files, size_t *failed, bool *placedAny) {
    const HeldSignals held;
    for (size_t i = 0; i < files.size(); ++i) {
        *failed = i;
        TRY(files[i]->Place());
        *placedAny = true;
    }
    for (size_t i = 0; i < files.size(); ++i) {
        *failed = i;
        TRY(files[i]->SyncFolder());
    }
    return {};
}

Error JournalNameTaken(const std::string &shown) {
    return Error("the journal's name, " + shown + "/" + PlacingJournalName() +
                 ", is taken by a file that is not a journal of this user's runs");
}

// A folder of the set, and the files of the set in it.
struct Group {
    std::shared_ptr<Folder> folder;
    std::vector<size_t> files;
};

// The journal's copy in one folder while the set is placed: removed by a signal until the
// signals are held, and by the placing once the files are in place.
struct Copy {
    const Folder *folder = nullptr;
    std::unique_ptr<RemovedBySignal> bySignal;
};

// Writes text as the journal of folder: to a temporary first, made durable, and then linked as
// the journal's name, which therefore never names a journal that is not whole.
ErrorOr<void> WriteCopy(const Folder &folder, const std::string &shown, const std::string &text,
                        Copy &copy) {
    const std::string name = PlacingJournalName();
    const std::string temporary = PlacingTemporaryName(name, "partial");
    const RemovedBySignal temporaryBySignal(folder, temporary);
    ErrorOr<SystemFile> file = CreateNew(folder, temporary);
    if (file.is_error())
        return file.release_error();
    ErrorOr<void> written = WriteAll(file.value(), text);
    if (!written.is_error())
        written = SyncFile(file.value());
    ErrorOr<bool> linked = written.is_error() ? ErrorOr<bool>(written.release_error())
                                              : LinkNew(folder, temporary, name);
    if (!linked.is_error() && linked.value()) {
        copy.folder = &folder;
        copy.bySignal = std::make_unique<RemovedBySignal>(folder, name);
    }
    (void)RemoveAt(folder, temporary);
    if (linked.is_error())
        return linked.release_error();
    if (!linked.value())
        return JournalNameTaken(shown);
    if (!SyncOfFileCoversItsName(folder))
        TRY(SyncNames(folder));
    return {};
}

void RemoveCopies(std::vector<Copy> &copies) {
    for (Copy &copy : copies) {
        if (copy.folder != nullptr)
            (void)RemoveAt(*copy.folder, PlacingJournalName());
        copy.bySignal.reset();
        copy.folder = nullptr;
    }
}

// The journal of the set: its folders, and each file's temporary, named now where it had no
// name, with what it replaces.
ErrorOr<std::string> JournalOf(std::span<OutputFile *const> files, std::vector<Group> &groups,
                               size_t *failed) {
    PlacingJournal journal;
    for (size_t g = 0; g < groups.size(); ++g) {
        const Folder &folder = *groups[g].folder;
        ErrorOr<std::string> path = folder.Path();
        journal.folders.push_back(
            {folder.device(), folder.inode(), path.is_error() ? "?" : path.value()});
        for (const size_t i : groups[g].files) {
            *failed = i;
            const std::string temporary = TRY(files[i]->NameTemporary());
            const FileStatus status = TRY(files[i]->TemporaryStatus());
            const std::optional<FileStatus> replaced = TRY(StatAt(folder, files[i]->name()));
            if (replaced && replaced->type == FileStatus::Type::kFolder)
                return Error("Is a directory");
            journal.entries.push_back({g, temporary, files[i]->name(), status.inode, status.size,
                                       replaced ? replaced->inode : 0});
        }
        if (!SyncOfFileCoversItsName(folder))
            TRY(SyncNames(folder));
    }
    return EncodePlacingJournal(journal);
}

// Takes the locks of the set's folders, with no journal of a killed run left in any of them:
// one that a run killed since this one opened its files is finished first.
ErrorOr<std::unique_ptr<FolderLocks>> LockSet(std::span<OutputFile *const> files,
                                              const std::vector<Group> &groups, size_t *failed) {
    std::vector<const Folder *> folders;
    for (const Group &group : groups)
        folders.push_back(group.folder.get());
    for (bool recovered = false;; recovered = true) {
        std::unique_ptr<FolderLocks> locks = TRY(FolderLocks::Take(folders));
        const Group *left = nullptr;
        std::optional<FileStatus> there;
        for (const Group &group : groups) {
            *failed = group.files.front();
            there = TRY(StatAt(*group.folder, PlacingJournalName()));
            if (there) {
                left = &group;
                break;
            }
        }
        if (left == nullptr)
            return locks;
        if (recovered || there->type != FileStatus::Type::kRegular || !there->ownedByUser)
            return JournalNameTaken(files[*failed]->shownFolder());
        locks.reset();
        TRY(RecoverFolder(left->folder, files[*failed]->shownFolder()));
    }
}

std::vector<Group> GroupByFolder(std::span<OutputFile *const> files,
                                 const std::vector<size_t> &renamed) {
    std::map<std::pair<uint64_t, uint64_t>, Group> byFolder;
    for (const size_t i : renamed) {
        const std::shared_ptr<Folder> &folder = files[i]->folder();
        Group &group = byFolder[{folder->device(), folder->inode()}];
        group.folder = folder;
        group.files.push_back(i);
    }
    std::vector<Group> groups;
    for (auto &[key, group] : byFolder)
        groups.push_back(std::move(group));
    return groups;
}

// Renames every file into place; where one fails after others are in place, the journals
// stay, naming the rest whole, for the next run to finish.
ErrorOr<void> RenameAll(std::span<OutputFile *const> files, const std::vector<size_t> &renamed,
                        std::vector<Copy> &copies, size_t *failed, bool *placedAny) {
    for (const size_t i : renamed) {
        *failed = i;
        ErrorOr<void> placed = files[i]->PlaceTemporary();
        if (!placed.is_error()) {
            *placedAny = true;
            continue;
        }
        if (!*placedAny)
            return placed;  // the journals go, and the temporaries with the files
        for (const size_t j : renamed) {
            if (files[j]->HasTemporary())
                files[j]->LeaveTemporary();
        }
        for (Copy &copy : copies)
            copy = Copy{};
        return Error(placed.error().message() +
                     "; the files not yet in place are kept whole, and the next run that "
                     "writes in their folder puts them in place");
    }
    return {};
}

}  // namespace

ErrorOr<void> CommitTogether(std::span<OutputFile *const> files, size_t *failed, bool *placedAny) {
    *placedAny = false;
    std::vector<size_t> renamed;  // the files with a temporary to rename
    for (size_t i = 0; i < files.size(); ++i) {
        if (files[i]->HasTemporary())
            renamed.push_back(i);
    }
    TRY(FinishAll(files, failed));
    if (renamed.size() < 2)
        return PlaceEach(files, failed, placedAny);  // one rename is all or nothing by itself

    std::vector<Group> groups = GroupByFolder(files, renamed);
    const std::unique_ptr<FolderLocks> locks = TRY(LockSet(files, groups, failed));
    std::vector<Copy> copies(groups.size());
    struct Cleanup {
        std::vector<Copy> &copies;
        ~Cleanup() { RemoveCopies(copies); }  // where the set fails before its renames
    } cleanup{copies};
    const std::string journal = TRY(JournalOf(files, groups, failed));
    for (size_t g = 0; g < groups.size(); ++g) {
        *failed = groups[g].files.front();
        TRY(WriteCopy(*groups[g].folder, files[*failed]->shownFolder(), journal, copies[g]));
    }
    const HeldSignals held;
    TRY(RenameAll(files, renamed, copies, failed, placedAny));
    // The journals go before the sync, which makes the renames and their removal durable
    // together: a journaling file system commits a folder's changes in the order they were
    // made, so a journal is gone after a power cut only where every rename came through.
    // Folders on several file systems commit apart: each set's renames are made durable first,
    // for no journal to go before the renames of another folder.
    for (size_t round = groups.size() > 1 ? 0 : 1; round < 2; ++round) {
        if (round == 1)
            RemoveCopies(copies);
        for (const Group &group : groups) {
            group.folder->placed = false;
            *failed = group.files.front();
            TRY(SyncNames(*group.folder));
        }
    }
    return {};
}
