#include "files/folder_recovery.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "files/placing_journal.h"
#include "files/temporary_names.h"
#include "files/user_locks.h"
#include "os/signals.h"

namespace {

void DefaultReport(const std::string &line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}
std::atomic<void (*)(const std::string &)> report{DefaultReport};

void Report(const std::string &line) {
    report.load()(line);
}

std::string Counted(size_t count, const char *one, const char *many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// A journal as a folder holds it: none, a file that is not one of this user's journals (and
// why), or one.
struct FoundJournal {
    enum class Trust { kNone, kUntrusted, kTrusted } trust = Trust::kNone;
    std::string why;  // kUntrusted
    std::string text;
    PlacingJournal journal;
};

FoundJournal Untrusted(std::string why) {
    return {FoundJournal::Trust::kUntrusted, std::move(why), {}, {}};
}

const char *Kind(FileStatus::Type type) {
    switch (type) {
        case FileStatus::Type::kFolder:
            return "a folder";
        case FileStatus::Type::kLink:
            return "a symlink";
        default:
            return "a FIFO, a socket or a device";
    }
}

// Reads the journal name in folder where it is a regular file of this user's, of a journal's
// size at most, whole by its check; it is opened without following a link or waiting.
FoundJournal ReadJournal(const Folder &folder, const std::string &name) {
    ErrorOr<std::optional<FileStatus>> status = StatAt(folder, name);
    if (status.is_error())
        return Untrusted(status.error().message());
    if (!status.value())
        return {};
    const FileStatus &there = *status.value();
    if (there.type != FileStatus::Type::kRegular)
        return Untrusted(Kind(there.type));
    if (!there.ownedByUser)
        return Untrusted("owned by another user");
    if (there.size > kLongestPlacingJournal)
        return Untrusted("larger than a journal can be");
    ErrorOr<SystemFile> opened = OpenToRead(folder, name);
    if (opened.is_error())
        return Untrusted(opened.error().message());
    ErrorOr<FileStatus> now = StatOpen(opened.value());
    if (now.is_error() || now.value().inode != there.inode ||
        now.value().type != FileStatus::Type::kRegular || !now.value().ownedByUser)
        return Untrusted("changed while it was read");
    ErrorOr<std::string> text = ReadAtMost(opened.value(), kLongestPlacingJournal);
    if (text.is_error())
        return Untrusted(text.error().message());
    std::optional<PlacingJournal> journal = DecodePlacingJournal(text.value());
    if (!journal)
        return Untrusted("not a whole journal");
    return {FoundJournal::Trust::kTrusted, {}, text.release_value(), *std::move(journal)};
}

// Whether each entry is a temporary of the program's for its name, each name given once, and
// no temporary another entry's name: a journal that is not so is no run's.
bool Consistent(const PlacingJournal &journal) {
    std::set<std::pair<uint64_t, std::string>> names, temporaries;
    for (const PlacingJournalEntry &entry : journal.entries) {
        if (!IsTemporaryNameFor(entry.temporary, entry.name) ||
            !names.insert({entry.folder, entry.name}).second ||
            !temporaries.insert({entry.folder, entry.temporary}).second)
            return false;
    }
    for (const auto &[folder, name] : names) {
        if (temporaries.contains({folder, name}))
            return false;
    }
    return true;
}

// The folders of a journal's set, reached from the one it was found in.
struct SetFolders {
    std::vector<std::shared_ptr<Folder>> folders;  // by the journal's index
    std::string shown;                             // all of them, for messages
    std::optional<std::string> missing;            // a folder that is not there any more
};

SetFolders Reach(const PlacingJournal &journal, const std::shared_ptr<Folder> &here,
                 const std::string &shown) {
    SetFolders set;
    std::string others;
    for (const PlacingJournalFolder &entry : journal.folders) {
        if (entry.device == here->device() && entry.inode == here->inode()) {
            set.folders.push_back(here);
            continue;
        }
        ErrorOr<std::shared_ptr<Folder>> folder = Folder::Open(entry.path);
        if (folder.is_error() || folder.value()->device() != entry.device ||
            folder.value()->inode() != entry.inode) {
            set.missing = entry.path;
            return set;
        }
        set.folders.push_back(folder.release_value());
        others += (others.empty() ? "" : ", ") + entry.path;
    }
    set.shown = others.empty() ? shown : shown + " and " + others;
    return set;
}

// What an entry's files are now.
enum class Found {
    kWhole,          // its temporary, whole, and the file it replaces as it was
    kPlaced,         // in place already
    kNotWhole,       // its temporary, cut short
    kForeign,        // a file of that name that is not its temporary: never touched
    kMissing,        // neither
    kTargetChanged,  // its temporary whole, but the file it was to replace changed since
};

Found Classify(const Folder &folder, const PlacingJournalEntry &entry) {
    ErrorOr<std::optional<FileStatus>> temporary = StatAt(folder, entry.temporary);
    ErrorOr<std::optional<FileStatus>> target = StatAt(folder, entry.name);
    if (temporary.is_error() || target.is_error())
        return Found::kForeign;
    const std::optional<FileStatus> &t = temporary.value();
    const std::optional<FileStatus> &now = target.value();
    if (!t)
        return now && now->inode == entry.inode ? Found::kPlaced : Found::kMissing;
    if (t->type != FileStatus::Type::kRegular || !t->ownedByUser || t->inode != entry.inode)
        return Found::kForeign;
    if (t->size != entry.size)
        return Found::kNotWhole;
    const bool unchanged = entry.replaced == 0 ? !now
                                               : now && now->type == FileStatus::Type::kRegular &&
                                                     now->inode == entry.replaced;
    return unchanged ? Found::kWhole : Found::kTargetChanged;
}

// Removes the copies of the journal in every folder of its set; a copy that is not the same
// journal is another's and stays.
ErrorOr<void> RemoveCopies(const FoundJournal &found, const SetFolders &set, const Folder *here,
                           const std::string &name, const std::string &shown) {
    for (const std::shared_ptr<Folder> &folder : set.folders) {
        if (folder.get() != here && ReadJournal(*folder, name).text != found.text)
            continue;
        if (ErrorOr<void> removed = RemoveAt(*folder, name); removed.is_error())
            return Error("cannot remove " + (folder.get() == here ? shown + "/" + name : name) +
                         ": " + removed.error().message());
    }
    return {};
}

struct Outcome {
    size_t placed = 0, moved = 0, foreign = 0, failed = 0;
    std::string failure;
};

void ReportOutcome(const Outcome &o, bool forward, size_t total, const std::string &where) {
    if (forward && o.moved > 0)
        Report("an interrupted run had put " + std::to_string(o.placed) + " of " +
               Counted(total, "file", "files") + " in place in " + where + "; the other " +
               std::to_string(o.moved) + " are now in place too");
    if (!forward)
        Report("an interrupted run left files in " + where + " that are not whole; removed its " +
               Counted(o.moved, "temporary", "temporaries") +
               (o.placed == 0
                    ? ", and the old files stay"
                    : ", and " + std::to_string(o.placed) + " files it had put in place stay"));
    if (o.foreign > 0)
        Report("the journal of an interrupted run in " + where + " names " +
               Counted(o.foreign, "file that is not its temporary",
                       "files that are not its temporaries") +
               "; left them as they are");
    if (o.failed > 0)
        Report("cannot put " + Counted(o.failed, "file", "files") +
               " of an interrupted run in place in " + where + ": " + o.failure);
}

// Puts the set in place where every file of it is whole or placed already, and removes its
// temporaries otherwise, under the locks of all its folders.
ErrorOr<void> Finish(const FoundJournal &found, const SetFolders &set, const Folder *here,
                     const std::string &name, const std::string &shown) {
    const HeldSignals held;
    std::vector<Found> states;
    bool forward = true;
    Outcome o;
    for (const PlacingJournalEntry &entry : found.journal.entries) {
        states.push_back(Classify(*set.folders[entry.folder], entry));
        forward = forward && (states.back() == Found::kWhole || states.back() == Found::kPlaced);
        o.placed += states.back() == Found::kPlaced ? 1 : 0;
        o.foreign += states.back() == Found::kForeign ? 1 : 0;
    }
    for (size_t i = 0; i < states.size(); ++i) {
        const PlacingJournalEntry &entry = found.journal.entries[i];
        const Folder &folder = *set.folders[entry.folder];
        const bool own = states[i] == Found::kWhole || states[i] == Found::kNotWhole ||
                         states[i] == Found::kTargetChanged;
        if (forward ? states[i] != Found::kWhole : !own)
            continue;
        ErrorOr<void> done = forward ? RenameAt(folder, entry.temporary, folder, entry.name)
                                     : RemoveAt(folder, entry.temporary);
        if (done.is_error()) {
            ++o.failed;
            o.failure = done.error().message();
        } else {
            ++o.moved;
        }
    }
    for (const std::shared_ptr<Folder> &folder : set.folders) {
        if (ErrorOr<void> synced = SyncNames(*folder); synced.is_error())
            return Error("cannot finish " + shown + "/" + name + ": " + synced.error().message());
    }
    TRY(RemoveCopies(found, set, here, name, shown));
    ReportOutcome(o, forward, states.size(), set.shown);
    return {};
}

// Finishes the journal in folder, if there is one of this user's; the temporaries of a
// journal that cannot be finished now go into keep. locks holds the folder's lock, and is
// given those of every folder of the journal's set.
ErrorOr<void> RecoverJournal(const std::shared_ptr<Folder> &folder, const std::string &shown,
                             std::unique_ptr<FolderLocks> &locks, std::set<std::string> &keep) {
    const std::string name = PlacingJournalName();
    FoundJournal found = ReadJournal(*folder, name);
    if (found.trust == FoundJournal::Trust::kNone)
        return {};
    if (found.trust == FoundJournal::Trust::kUntrusted || !Consistent(found.journal)) {
        Report("left " + shown + "/" + name + " as it is: " +
               (found.why.empty() ? std::string("not a journal of this program's") : found.why) +
               ", so not a journal of this user's runs");
        return {};
    }
    SetFolders set = Reach(found.journal, folder, shown);
    if (set.missing) {
        for (const PlacingJournalEntry &entry : found.journal.entries)
            keep.insert(entry.temporary);
        Report("left " + shown + "/" + name + " as it is: it names files in " + *set.missing +
               ", which is not there any more");
        return {};
    }
    if (set.folders.size() > 1) {
        // Every folder's lock, taken anew in the one order; another run may have finished it
        // meanwhile.
        std::vector<const Folder *> all;
        for (const std::shared_ptr<Folder> &each : set.folders)
            all.push_back(each.get());
        locks.reset();
        locks = TRY(FolderLocks::Take(all));
        if (ReadJournal(*folder, name).text != found.text)
            return {};
    }
    return Finish(found, set, folder.get(), name, shown);
}

// Removes the temporaries in folder that this user's runs on this machine left when they were
// killed, but those in keep; names lists the folder.
void RemoveLeftTemporaries(const Folder &folder, const std::string &shown,
                           const std::vector<std::string> &names,
                           const std::set<std::string> &keep) {
    const std::string machine = MachineTag().substr(0, 4);
    std::map<uint32_t, bool> live;
    size_t removed = 0;
    for (const std::string &name : names) {
        const std::optional<TemporaryNameParts> parts = ParseTemporaryName(name);
        if (!parts || parts->machine != machine || keep.contains(name))
            continue;
        const auto known = live.try_emplace(parts->run, false);
        if (known.second)
            known.first->second = RunMayBeLive(parts->run);
        if (known.first->second)
            continue;
        ErrorOr<std::optional<FileStatus>> status = StatAt(folder, name);
        if (status.is_error() || !status.value() ||
            status.value()->type != FileStatus::Type::kRegular || !status.value()->ownedByUser)
            continue;
        removed += RemoveAt(folder, name).is_error() ? 0 : 1;
    }
    if (removed > 0)
        Report("removed " + Counted(removed, "temporary", "temporaries") +
               " that an interrupted run left in " + shown);
}

// Whether names hold a temporary that a run of this user's on this machine, other than this
// one, made: one that may be left by a killed run.
bool AnyLeftTemporary(const std::vector<std::string> &names) {
    const std::string machine = MachineTag().substr(0, 4);
    for (const std::string &name : names) {
        const std::optional<TemporaryNameParts> parts = ParseTemporaryName(name);
        if (parts && parts->machine == machine && parts->run != 0 && parts->run != ThisRun())
            return true;
    }
    return false;
}

}  // namespace

void SetRecoveryReport(void (*line)(const std::string &line)) {
    report = line;
}

ErrorOr<void> RecoverFolder(const std::shared_ptr<Folder> &folder, const std::string &shown) {
    // A folder the user may not read has no list; its journal is found by its name.
    ErrorOr<std::vector<std::string>> listed = ListNames(*folder);
    const std::vector<std::string> names =
        listed.is_error() ? std::vector<std::string>() : listed.release_value();
    ErrorOr<std::optional<FileStatus>> journal = StatAt(*folder, PlacingJournalName());
    const bool hasJournal = journal.is_error() || journal.value().has_value();
    if (!hasJournal && !AnyLeftTemporary(names))
        return {};
    std::unique_ptr<FolderLocks> locks = TRY(FolderLocks::Take({folder.get()}));
    std::set<std::string> keep;
    if (hasJournal)
        TRY(RecoverJournal(folder, shown, locks, keep));
    RemoveLeftTemporaries(*folder, shown, names, keep);
    return {};
}

ErrorOr<void> RecoverFolderOnce(const std::shared_ptr<Folder> &folder, const std::string &shown) {
    static std::mutex lock;
    static std::set<std::pair<uint64_t, uint64_t>> done;
    {
        const std::lock_guard guard(lock);
        if (!done.insert({folder->device(), folder->inode()}).second)
            return {};
    }
    return RecoverFolder(folder, shown);
}
