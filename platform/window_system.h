// What each platform gives the layer's common parts: the connection to the window system
// that app_start.cpp makes, and the classes that window_class.cpp registers.
#pragma once

#include "platform/window_class.h"

// Connects to the window system unless the process is connected already. Without a usable
// display it writes one line to stderr and ends the process with exit code 255.
void ConnectWindowSystem(const char *modulePath);

// Registers the class with the window system under this name, where the system keeps classes
// of its own; false when it refuses.
bool RegisterSystemClass(const char *name, const WindowClass &windowClass);
