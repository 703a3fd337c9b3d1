/*
 * Finds a dialog template by linear search; the pointer returned leads into the caller's own
 * array, the first match winning.
 */
#include "platform/dialog_resource.h"

#include <algorithm>

const DialogTemplate *FindDialogTemplate(std::span<const DialogTemplate> dialogs, int id) {
    const auto found = std::find_if(dialogs.begin(), dialogs.end(),
                                    [id](const DialogTemplate &dialog) { return dialog.id == id; });
    return found == dialogs.end() ? nullptr : &*found;
}
