// The keyboard stays with the topmost modal window. Qt blocks input to the windows under a
// modal one but lets a click on them take the keyboard focus, after which Esc, Enter and typing
// reach nothing; the classic platform disables the owner instead, so the keyboard never leaves
// the dialog. This rule gives it back, and brings the modal window to the front.
#pragma once

// Starts the rule for the running application; later calls do nothing.
void KeepKeyboardWithModalWindows();
