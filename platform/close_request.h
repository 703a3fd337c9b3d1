// Whether the window system has asked a window to close while the program is busy and takes no
// input, as during a draw: the user's input waits until the program is done, but a close
// request must be seen at once.
#pragma once

class CWnd;

// Reads what the window system has sent and handles what is not the user's input (paints,
// moves, resizes); the input stays queued in its order for later. Reports whether a request
// to close the window came. Cheap enough to call every few milliseconds.
bool CloseRequestWaiting(const CWnd &window);

// True while CloseRequestWaiting reads: what it delivers then must not start a command or
// destroy a window, and waits as input does.
bool ReadingPastInput();
