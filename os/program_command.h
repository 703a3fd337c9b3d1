// How a console starts another program of this one's folder: what a command the window copies
// begins with.
#pragma once

#include <string>

// The program `name` beside this one as the first word of a console command: the bare name
// where the PATH finds this folder's copy first, else its full path in double quotes. Where
// programs are installed onto the PATH as a rule (POSIX systems), the bare name.
std::string SiblingProgramCommand(const std::string &name);
