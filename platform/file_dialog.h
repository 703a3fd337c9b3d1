// The toolkit's own dialog that asks where to save a file.
#pragma once

#include <optional>
#include <string>

class CWnd;

struct SaveFileRequest {
    const char *caption;  // the dialog's title
    // Name filters such as "PNG images (*.png)", several separated by ";;", the first chosen at
    // first; each names a type the dialog offers.
    const char *filter;
    // Added to a typed name without one, such as "png": the chosen filter's first extension, or
    // this where the filter has none.
    const char *suffix;
    const char *proposed;  // the file name proposed in the folder the dialog opens in
};

// Runs the dialog modal to the owner's window, with the file-name field focused; returns the
// absolute path chosen (the toolkit asks before an existing file is picked), or nothing when
// the user cancels.
std::optional<std::string> AskSaveFileName(CWnd *owner, const SaveFileRequest &request);
