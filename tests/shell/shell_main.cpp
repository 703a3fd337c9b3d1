// The main of the shell's tests: the backend's window system made ready for a test run, then
// the program's application started as the program starts it, for the whole run.
#include <gtest/gtest.h>

#include "platform/app.h"
#include "tests/platform/contract_setup.h"

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    PrepareWindowSystem();
    AfxWinInit(argv[0], "", SW_SHOWDEFAULT);
    const int result = RUN_ALL_TESTS();
    AfxWinTerm();
    return result;
}
