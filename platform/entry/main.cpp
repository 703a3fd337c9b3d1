// The process entry point: hands the program's path, the rest of its command line and the
// default show command to the layer's start-up, and returns its exit code.
#include <string>

#include "platform/app.h"

int main(int argc, char **argv) {
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        commandLine += (i > 1 ? " " : "") + std::string(argv[i]);
    }
    return AfxWinMain(argc > 0 ? argv[0] : "", commandLine.c_str(), SW_SHOWDEFAULT);
}
