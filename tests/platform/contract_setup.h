// What each backend's run of the tests that show windows needs before the window system is
// connected: defined once per backend, beside that backend's tests.
#pragma once

// Points the window system at a display the tests may use.
void PrepareWindowSystem();
