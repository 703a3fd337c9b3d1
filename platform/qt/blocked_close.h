// Close requests to a window that a modal window blocks. Qt drops them before the window sees
// them; while a window is blocked they are taken first and handed to the window, which acts on
// them once nothing blocks it any more.
#pragma once

// Starts or ends taking them, for one blocked window; the calls pair up, and they are taken
// while at least one window is blocked.
void TakeBlockedCloses();
void StopTakingBlockedCloses();
