#include "os/signals.h"

#include <windows.h>

#include <condition_variable>
#include <list>
#include <mutex>

#include "os/windows/temporaries.h"

// The console's events reach a handler on a thread of its own, where a lock is no danger.
struct RegisteredTemporary {
    std::wstring path;
};

namespace {

std::mutex lock;
std::condition_variable released;
int holders = 0;
std::list<RegisteredTemporary> temporaries;

// Waits while files go in place, removes the temporaries and ends the process with the exit
// code of an interrupted program, as the system's own handler would: not every one (Wine's)
// reports the interruption, and a run that wrote nothing must not end as if it had succeeded.
// The lock stays held, so nothing is registered or placed after.
BOOL WINAPI OnEndingEvent(DWORD) {
    std::unique_lock held(lock);
    released.wait(held, [] { return holders == 0; });
    for (const RegisteredTemporary &t : temporaries)
        DeleteFileW(t.path.c_str());
    TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
    return TRUE;
}

void InstallHandler() {
    static std::once_flag once;
    std::call_once(once, [] { SetConsoleCtrlHandler(OnEndingEvent, TRUE); });
}

}  // namespace

HeldSignals::HeldSignals() {
    InstallHandler();
    const std::lock_guard guard(lock);
    ++holders;
}

HeldSignals::~HeldSignals() {
    {
        const std::lock_guard guard(lock);
        --holders;
    }
    released.notify_all();
}

RegisteredTemporary *RegisterTemporary(const std::wstring &path) {
    InstallHandler();
    const std::lock_guard guard(lock);
    return &temporaries.emplace_back(RegisteredTemporary{path});
}

void UnregisterTemporary(RegisteredTemporary *&entry) {
    if (entry == nullptr)
        return;
    const std::lock_guard guard(lock);
    for (auto it = temporaries.begin(); it != temporaries.end(); ++it) {
        if (&*it == entry) {
            temporaries.erase(it);
            break;
        }
    }
    entry = nullptr;
}
