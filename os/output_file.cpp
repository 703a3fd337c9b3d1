// What every system's output files share: finishing several at a time, and putting them in
// place one by one.
#include "os/output_file.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <system_error>

#include "base/joining_thread.h"
#include "os/signals.h"

namespace {

// Threads that finish files side by side, for the file system to commit them together.
constexpr size_t kFinishThreads = 8;

}  // namespace

ErrorOr<void> OutputFile::FinishAll(std::span<OutputFile *const> files, size_t *failed,
                                    const std::vector<FinishTask> &tasks) {
    const size_t count = files.size() + tasks.size();
    // The first failure in the order of the files, whichever thread met it.
    std::vector<std::optional<Error>> failures(count);
    std::atomic<size_t> next{0};
    const auto finish = [&] {
        for (size_t i; (i = next++) < count;) {
            ErrorOr<void> done =
                i < files.size() ? files[i]->Finish() : tasks[i - files.size()].run();
            if (done.is_error())
                failures[i] = done.release_error();
        }
    };
    {
        // Helpers only share the work: where the system starts fewer, fewer do it.
        std::vector<JoiningThread> helpers;
        try {
            while (helpers.size() + 1 < std::min(kFinishThreads, count))
                helpers.emplace_back(finish);
        } catch (const std::system_error &) {
        }
        finish();
    }
    std::optional<size_t> first;
    for (size_t i = 0; i < count; ++i) {
        if (!failures[i])
            continue;
        const size_t file = i < files.size() ? i : tasks[i - files.size()].file;
        if (!first || file < *first) {
            first = file;
            *failed = file;
        }
    }
    if (first) {
        for (size_t i = 0; i < count; ++i) {
            if (failures[i] && (i < files.size() ? i : tasks[i - files.size()].file) == *first)
                return *std::move(failures[i]);
        }
    }
    return {};
}

ErrorOr<void> OutputFile::PlaceEach(std::span<OutputFile *const> files, size_t *failed,
                                    bool *placedAny) {
    const HeldSignals held;
    *placedAny = false;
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
