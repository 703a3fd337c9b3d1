// A program's command line as the option readers take it.
#pragma once

#include <string>
#include <vector>

// The arguments after the program's name, in UTF-8 whatever the system's own code page.
std::vector<std::string> ProgramArguments(int argc, char **argv);
