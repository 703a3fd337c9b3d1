#include "os/cpus.h"

#include <emscripten/threading.h>

#include <algorithm>

// The browser's navigator.hardwareConcurrency (node's processor count under node). A module
// without threads computes on one.
int UsableCpuCount() {
#if defined(__EMSCRIPTEN_PTHREADS__)
    return std::max(1, emscripten_num_logical_cores());
#else
    return 1;
#endif
}
