#include "platform/close_request.h"

bool CloseRequestWaiting(const CWnd &) {
    // Closing the page's tab ends the program's worker with it; no request comes first.
    return false;
}

bool ReadingPastInput() {
    return false;
}
