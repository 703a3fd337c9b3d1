// Runs the tests inside a QApplication on the offscreen platform, no display needed, with the
// program's dialog templates in force.
#include <gtest/gtest.h>

#include <QApplication>

#include "res/program_resources.h"

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    AfxSetResources(ProgramResources());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
