#include "os/cpus.h"

#include <windows.h>

#include <bit>
#include <thread>

// The affinity mask covers the process's processor group, at most 64 CPUs: the threads the
// engine starts stay in that group.
int UsableCpuCount() {
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
        return std::popcount(uint64_t(process));
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : int(cores);
}
