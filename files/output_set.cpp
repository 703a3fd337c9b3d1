#include "files/output_set.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <system_error>
#include <vector>

#include "base/joining_thread.h"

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
        for (size_t i; (i = next++) < entries_.size();) {
            if (ErrorOr<void> finished = entries_[i].file.Finish(); finished.is_error())
                failures[i] = CannotWrite(entries_[i].path, finished.error());
        }
    };
    {
        // Helpers only share the work: where the system starts fewer, fewer do it.
        std::vector<JoiningThread> helpers;
        try {
            while (helpers.size() + 1 < std::min(kFinishThreads, entries_.size()))
                helpers.emplace_back(finish);
        } catch (const std::system_error &) {
        }
        finish();
    }
    for (std::optional<Error> &failure : failures) {
        if (failure)
            return *std::move(failure);
    }
    std::vector<OutputFile *> files;
    for (Entry &entry : entries_)
        files.push_back(&entry.file);
    size_t failed = 0;
    if (ErrorOr<void> placed = OutputFile::PlaceTogether(files, &failed, &placedAny_);
        placed.is_error())
        return CannotWrite(entries_[failed].path, placed.error());
    return {};
}
