/*
 * Gathers output files under their paths, and Commit takes them through three passes: finish,
 * place, sync folders. The finishing pass tries every file even after one fails, and a failure
 * there returns before anything is placed. The later passes run in order on the calling thread and
 * stop at the first error.
 */
#include "files/output_set.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include "os/signals.h"

namespace {

// Threads that finish files side by side, for the file system to commit them together.
constexpr size_t kFinishThreads = 8;

}  // namespace

Error CannotWrite(const std::string &path, const Error &reason) {
    return Error("cannot write " + path + ": " + reason.message());
}

ErrorOr<OutputFile *> OutputSet::Open(const std::string &path, OutputFile::Temporary temporary) {
    Entry &entry = entries_.emplace_back();
    entry.path = path;
    if (ErrorOr<void> opened = entry.file.Open(path, temporary); opened.is_error()) {
        // A file that failed to open must leave the set, or Commit would try to finish and place
        // it.
        entries_.pop_back();
        return CannotWrite(path, opened.error());
    }
    return &entry.file;
}

ErrorOr<void> OutputSet::Commit() {
    // The first failure in the order of the files, whichever thread met it.
    std::vector<std::optional<Error>> failures(entries_.size());
    std::atomic<size_t> next{0};
    const auto finish = [&] {
        // The shared counter gives each index to one thread, so no two write the same failures
        // slot.
        for (size_t i; (i = next++) < entries_.size();) {
            if (ErrorOr<void> finished = entries_[i].file.Finish(); finished.is_error())
                failures[i] = CannotWrite(entries_[i].path, finished.error());
        }
    };
    // The calling thread works too: 20 files start 7 threads, 3 start 2, one or none starts none.
    std::vector<std::thread> threads(
        std::max<size_t>(std::min(kFinishThreads, entries_.size()), 1) - 1);
    for (std::thread &thread : threads)
        thread = std::thread(finish);
    finish();
    for (std::thread &thread : threads)
        thread.join();
    for (std::optional<Error> &failure : failures) {
        if (failure)
            return *std::move(failure);
    }
    {
        const HeldSignals held;
        for (Entry &entry : entries_) {
            if (ErrorOr<void> placed = entry.file.Place(); placed.is_error())
                return CannotWrite(entry.path, placed.error());
            placedAny_ = true;
        }
    }
    for (Entry &entry : entries_) {
        if (ErrorOr<void> synced = entry.file.SyncFolder(); synced.is_error())
            return CannotWrite(entry.path, synced.error());
    }
    return {};
}
