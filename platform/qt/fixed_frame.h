// The frame a window manager gives a dialog of fixed layout: a title, with a close button when
// it has a system menu, and no way to minimise, maximise or resize it.
#pragma once

class QWidget;

// Tells the window manager so, where Qt's own hints fall short: on X11 Qt lets a window of
// fixed size be resized by its Motif hints. Call once the window's flags and size are set.
void AskForFixedFrame(QWidget &window, bool closeButton);
