// On X11 another client can destroy a program's window (`xdotool windowclose`, a window
// manager killing a client's window): Qt then keeps the widget, with nothing on the screen and
// nothing that would ever end the event loop. Watching for it, the layer ends such a window's
// object as DestroyWindow would, so that the end of a main window still ends the program, and
// closes a destroyed dialog or message box, so that the window it blocked takes input again.
#pragma once

// Starts the watch once per run; later calls do nothing. Without an X11 display it is idle.
void WatchForWindowsDestroyedFromOutside();

class QWidget;

// Ends the object of a window destroyed from outside, once Qt is done with the event at hand.
void EndWindowDestroyedFromOutside(QWidget *widget);
