#include "platform/close_request.h"

#include "platform/web/page_port.h"

// Closing the page's tab ends the program's worker with it, so no request to close comes; what
// ends a draw early on the page is its Stop, which the draw sees where it looks for a close.
bool CloseRequestWaiting(const CWnd &) {
    return StopRequested();
}

bool ReadingPastInput() {
    return false;
}
