// How many processors this process may run on, which sets how many threads pay.
#pragma once

// The CPUs in the process's affinity mask, or the machine's count where the system cannot tell;
// at least 1.
int UsableCpuCount();
