// Runs the tests as the program starts, on a backend that needs nothing prepared first (the
// Wine desktop of the suite, the headless system), with the program's dialog templates in force.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/app.h"
#include "res/program_resources.h"

namespace {

CWinApp dialogTestApp;

}  // namespace

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    AfxSetResources(ProgramResources());
    AfxWinInit(argv[0], "", SW_SHOWDEFAULT);
    const int result = RUN_ALL_TESTS();
    AfxWinTerm();
    // Exit rather than return: on the page, a main that has waited for the page's events
    // returns to no one, and its result would be lost.
    std::exit(result);
}
