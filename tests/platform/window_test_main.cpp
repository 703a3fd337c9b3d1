// The main of the test binaries that show windows (the contract suite, the shell's tests): the
// backend's window system made ready for a test run, then the binary's one application started
// for the whole run, the way a program starts it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/app.h"
#include "tests/platform/contract_setup.h"

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    PrepareWindowSystem();
    AfxWinInit(argv[0], "", SW_SHOWDEFAULT);
    const int result = RUN_ALL_TESTS();
    AfxWinTerm();
    // Exit rather than return: on the page, a main that has waited for the page's events
    // returns to no one, and its result would be lost.
    std::exit(result);
}
