// Qt's contract runs use its offscreen platform unless told otherwise.
#include <cstdlib>

#include "tests/platform/contract_setup.h"

void PrepareWindowSystem() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
}
