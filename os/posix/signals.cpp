#include "os/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>

#include "os/posix/temporaries.h"

struct RegisteredTemporary {
    std::atomic<bool> live{false};  // read by the handler
    bool taken = false;             // under the registry's lock
    int folder = -1;
    char name[NAME_MAX + 1] = "";
};

namespace {

constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
constexpr int kChunkSize = 64;

// The entries, in chunks that are linked in once made and never freed, so that the handler
// can walk them at any moment without a lock.
struct Chunk {
    RegisteredTemporary entries[kChunkSize];
    std::atomic<Chunk *> next{nullptr};
};
Chunk firstChunk;
std::mutex registryLock;

std::atomic<int> holders{0};
std::atomic<int> heldSignal{0};

void RemoveTemporaries() {
    for (Chunk *chunk = &firstChunk; chunk != nullptr;
         chunk = chunk->next.load(std::memory_order_acquire)) {
        for (RegisteredTemporary &t : chunk->entries) {
            if (t.live.load(std::memory_order_acquire))
                unlinkat(t.folder, t.name, 0);
        }
    }
}

extern "C" void OnEndingSignal(int signal) {
    // While files go in place the signal waits for the last holder.
    if (holders.load() > 0) {
        int none = 0;
        heldSignal.compare_exchange_strong(none, signal);
        return;
    }
    // Every ending signal is blocked while the handler runs: raised again, the signal ends the
    // process as it would have, once the handler returns.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    for (const int s : kCleanedSignals)
        sigaction(s, &fallback, nullptr);
    RemoveTemporaries();
    raise(signal);
}

}  // namespace

void InstallSignalHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        // A write past the size limit fails with EFBIG, reported and cleaned up as any other.
        signal(SIGXFSZ, SIG_IGN);
        for (const int s : kCleanedSignals) {
            struct sigaction old {};
            sigaction(s, nullptr, &old);
            if (old.sa_handler != SIG_DFL)
                continue;  // an ignored signal stays ignored
            struct sigaction action {};
            action.sa_handler = OnEndingSignal;
            action.sa_flags = SA_RESTART;  // a held signal returns to what it interrupted
            sigfillset(&action.sa_mask);
            sigaction(s, &action, nullptr);
        }
    });
}

RegisteredTemporary *RegisterTemporary(int folder, const char *name) {
    InstallSignalHandlers();
    const size_t length = std::strlen(name);
    if (length > NAME_MAX)
        return nullptr;
    const std::lock_guard lock(registryLock);
    Chunk *chunk = &firstChunk;
    for (;;) {
        for (RegisteredTemporary &t : chunk->entries) {
            if (t.taken)
                continue;
            t.taken = true;
            t.folder = folder;
            std::memcpy(t.name, name, length + 1);
            t.live.store(true, std::memory_order_release);
            return &t;
        }
        Chunk *next = chunk->next.load(std::memory_order_acquire);
        if (next == nullptr) {
            next = new Chunk;  // kept for the life of the process, as the handler may read it
            chunk->next.store(next, std::memory_order_release);
        }
        chunk = next;
    }
}

void UnregisterTemporary(RegisteredTemporary *&entry) {
    if (entry == nullptr)
        return;
    entry->live.store(false, std::memory_order_release);
    const std::lock_guard lock(registryLock);
    entry->taken = false;
    entry = nullptr;
}

HeldSignals::HeldSignals() {
    InstallSignalHandlers();
    holders.fetch_add(1);
}

HeldSignals::~HeldSignals() {
    if (holders.fetch_sub(1) != 1)
        return;
    if (const int signal = heldSignal.exchange(0); signal != 0)
        OnEndingSignal(signal);
}
