// The commands on the picture: the page shows the context menu's items as buttons beside the
// canvas and sends their commands, and those of the keys, while no modal loop runs.
#include "platform/client_commands.h"

#include <vector>

#include "platform/web/page_client.h"
#include "platform/web/page_port.h"
#include "platform/wnd.h"

BOOL SetClientCommands(CWnd &frame, std::span<const AcceleratorTemplate> keys,
                       std::span<const MenuItemTemplate> contextMenu) {
    if (frame.GetClientArea() == nullptr || PageWindow() != &frame) {
        return FALSE;
    }
    std::vector<PageObject> keyTable;
    for (const AcceleratorTemplate &key : keys) {
        keyTable.push_back(PageObject().Text("keys", key.keys).Int("id", key.id));
    }
    PostToPage(PageMessage("pictureCommands")
                   .Objects("picture", MenuItemObjects(contextMenu))
                   .Objects("keys", keyTable));
    return TRUE;
}
