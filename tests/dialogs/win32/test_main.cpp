// Runs the tests on the suite's Wine desktop, started as the program starts, with the
// program's dialog templates in force.
#include <gtest/gtest.h>

#include "platform/app.h"
#include "res/program_resources.h"

namespace {

CWinApp dialogTestApp("dialog tests");

}  // namespace

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    AfxSetResources(ProgramResources());
    AfxWinInit(argv[0], "", SW_SHOWDEFAULT);
    const int result = RUN_ALL_TESTS();
    AfxWinTerm();
    return result;
}
