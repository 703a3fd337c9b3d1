// The headless system needs no display.
#include "tests/platform/contract_setup.h"

void PrepareWindowSystem() {}
