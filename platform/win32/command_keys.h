// The keys of a frame window's commands, as the message loops take them: a key of the
// window's client area's table becomes the command it stands for.
#pragma once

#include "platform/win32/windows_headers.h"

// Turns the message into its command and sends it, when it is a key of the commands of the
// frame it is for and the frame takes input; returns whether it did.
bool TranslateCommandKey(MSG &message);
