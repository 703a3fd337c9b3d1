// The main of the contract suite: the backend's window system made ready for a test run, then
// one application for the whole run, started the way a program starts it.
#include <gtest/gtest.h>

#include "platform/app.h"
#include "tests/platform/contract_setup.h"

namespace {

CWinApp contractApp("contract");

}  // namespace

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    PrepareWindowSystem();
    AfxWinInit(argv[0], "", SW_SHOWDEFAULT);
    const int result = RUN_ALL_TESTS();
    AfxWinTerm();
    return result;
}
