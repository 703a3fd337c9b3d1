/*
 * Asks the scheduler first, and the thread library only when that call fails.
 */
#include "os/cpus.h"

#include <sched.h>

#include <algorithm>
#include <thread>

int UsableCpuCount() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0)
        return std::max(1, CPU_COUNT(&cpus));
    const unsigned cores = std::thread::hardware_concurrency();
    // Zero means that the count is unknown.
    return cores == 0 ? 1 : int(cores);
}
