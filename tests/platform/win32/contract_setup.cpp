// Under Wine the display is the suite's Wine desktop, which the environment names.
#include "tests/platform/contract_setup.h"

void PrepareWindowSystem() {}
