#include "platform/dialog_resource.h"

#include <algorithm>

const DialogTemplate *FindDialogTemplate(std::span<const DialogTemplate> dialogs, int id) {
    const auto found = std::ranges::find(dialogs, id, &DialogTemplate::id);
    return found == dialogs.end() ? nullptr : &*found;
}
