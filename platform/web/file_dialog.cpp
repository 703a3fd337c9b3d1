#include "platform/file_dialog.h"

std::optional<std::string> AskSaveFileName(CWnd *, const SaveFileRequest &) {
    // A page cannot name a place among the user's files: what it saves is a download, which
    // the browser puts where the user keeps them.
    return std::nullopt;
}
