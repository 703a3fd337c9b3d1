// The process entry point: hands the program's arguments and the default show command to the
// layer's start-up, and returns its exit code.
#include "platform/app.h"

int main(int argc, char **argv) {
    return AfxWinMain(argc, argv, SW_SHOWDEFAULT);
}
