// What each platform's start-up gives the layer's common start in app_start.cpp: the
// connection to the window system. (The program's arguments come from os/arguments.h.)
#pragma once

// Connects to the window system unless the process is connected already. Without a usable
// display it writes one line to stderr and ends the process with exit code 255.
void ConnectWindowSystem(const char *modulePath);
