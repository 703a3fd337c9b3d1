/*
 * Copies argv past its first entry, or nothing when argc is 0.
 */
#include "os/arguments.h"

#include <algorithm>

std::vector<std::string> ProgramArguments(int argc, char **argv) {
    return {argv + std::min(argc, 1), argv + argc};
}
