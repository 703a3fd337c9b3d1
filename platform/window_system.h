// What each platform's start-up gives the layer's common start in app_start.cpp: the
// program's arguments as the system hands them over, and the connection to the window system.
#pragma once

#include <string>
#include <vector>

// The arguments after the program's name, as UTF-8 text.
std::vector<std::string> ProgramArguments(int argc, char **argv);

// Connects to the window system unless the process is connected already. Without a usable
// display it writes one line to stderr and ends the process with exit code 255.
void ConnectWindowSystem(const char *modulePath);
