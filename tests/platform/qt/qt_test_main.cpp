// The main of the in-process window tests: one application on Qt's offscreen platform for
// the whole run, started the way the program starts it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/app.h"

int main(int argc, char **argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    testing::InitGoogleTest(&argc, argv);
    AfxWinInit(argv[0], "", SW_SHOWDEFAULT);
    const int result = RUN_ALL_TESTS();
    AfxWinTerm();
    return result;
}
