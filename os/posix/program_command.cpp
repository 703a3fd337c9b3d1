#include "os/program_command.h"

// The packages install both programs into one folder of the PATH.
std::string SiblingProgramCommand(const std::string &name) {
    return name;
}
