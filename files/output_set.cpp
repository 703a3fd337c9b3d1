#include "files/output_set.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "os/signals.h"

namespace {

// Threads that send files to the disk side by side, which lets the file system commit them
// together; and how many written files may wait for them, each holding its descriptor.
constexpr int kFlushThreads = 4;
constexpr size_t kMostWaiting = 32;

}  // namespace

std::string CannotWrite(const std::string &path, const std::string &reason) {
    return "cannot write " + path + ": " + reason;
}

struct OutputSet::Flushing {
    struct Entry {
        std::string path;
        OutputFile file;
    };

    ~Flushing() {
        {
            const std::lock_guard guard(lock);
            stopping = true;
        }
        changed.notify_all();
        for (std::thread &thread : threads)
            thread.join();
    }

    Entry *EntryOf(const OutputFile &file) {
        for (Entry &entry : entries) {
            if (&entry.file == &file)
                return &entry;
        }
        return nullptr;
    }

    void Flush() {
        std::unique_lock guard(lock);
        for (;;) {
            changed.wait(guard, [&] { return stopping || !waiting.empty(); });
            if (waiting.empty())
                return;
            Entry *entry = waiting.front();
            waiting.pop_front();
            ++busy;
            guard.unlock();
            ErrorOr<void> finished = entry->file.Finish();
            guard.lock();
            --busy;
            if (finished.is_error() && !failure)
                failure = CannotWrite(entry->path, finished.error().message());
            changed.notify_all();
        }
    }

    // The first failure so far, once every file sent before has been flushed when idle is set.
    std::optional<std::string> Failure(bool idle) {
        std::unique_lock guard(lock);
        if (idle)
            changed.wait(guard, [&] { return waiting.empty() && busy == 0; });
        return failure;
    }

    std::deque<Entry> entries;  // never moved once made
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Entry *> waiting;
    size_t busy = 0;
    bool stopping = false;
    std::optional<std::string> failure;
    std::vector<std::thread> threads;
};

OutputSet::OutputSet() : flushing_(std::make_unique<Flushing>()) {}

// The threads end before the files go, and the files that were not put in place go with them.
OutputSet::~OutputSet() = default;

ErrorOr<OutputFile *> OutputSet::Open(const std::string &path, OutputFile::Temporary temporary) {
    Flushing::Entry &entry = flushing_->entries.emplace_back();
    entry.path = path;
    if (ErrorOr<void> opened = entry.file.Open(path, temporary); opened.is_error()) {
        flushing_->entries.pop_back();
        return Error(CannotWrite(path, opened.error().message()));
    }
    return &entry.file;
}

ErrorOr<void> OutputSet::FinishSoon(OutputFile &file) {
    Flushing &f = *flushing_;
    Flushing::Entry *entry = f.EntryOf(file);
    std::unique_lock guard(f.lock);
    if (f.threads.empty()) {
        for (int i = 0; i < kFlushThreads; ++i)
            f.threads.emplace_back([&f] { f.Flush(); });
    }
    f.changed.wait(guard, [&] { return f.waiting.size() + f.busy < kMostWaiting; });
    if (f.failure)
        return Error(*f.failure);
    f.waiting.push_back(entry);
    f.changed.notify_all();
    return {};
}

ErrorOr<void> OutputSet::Commit() {
    Flushing &f = *flushing_;
    if (std::optional<std::string> failure = f.Failure(true))
        return Error(*failure);
    for (Flushing::Entry &entry : f.entries) {
        if (ErrorOr<void> finished = entry.file.Finish(); finished.is_error())
            return Error(CannotWrite(entry.path, finished.error().message()));
    }
    {
        const HeldSignals held;
        for (Flushing::Entry &entry : f.entries) {
            if (ErrorOr<void> placed = entry.file.Place(); placed.is_error())
                return Error(CannotWrite(entry.path, placed.error().message()));
            placedAny_ = true;
        }
    }
    for (Flushing::Entry &entry : f.entries) {
        if (ErrorOr<void> synced = entry.file.SyncFolder(); synced.is_error())
            return Error(CannotWrite(entry.path, synced.error().message()));
    }
    return {};
}
