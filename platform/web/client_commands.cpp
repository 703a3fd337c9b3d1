// The commands on the picture: the page shows the context menu's items as buttons beside the
// canvas and sends their commands, and those of the keys, while no modal loop runs.
#include "platform/client_commands.h"

#include <string>

#include "platform/web/page_client.h"
#include "platform/web/page_port.h"
#include "platform/wnd.h"

BOOL SetClientCommands(CWnd &frame, std::span<const AcceleratorTemplate> keys,
                       std::span<const MenuItemTemplate> contextMenu) {
    if (frame.GetClientArea() == nullptr || PageWindow() != &frame) {
        return FALSE;
    }
    std::string keyTable;
    for (const AcceleratorTemplate &key : keys) {
        keyTable += std::string(keyTable.empty() ? "" : ",") + "{\"keys\":" + JsonString(key.keys) +
                    ",\"id\":" + std::to_string(key.id) + "}";
    }
    PostToPage("{\"type\":\"pictureCommands\",\"picture\":[" + MenuItemsJson(contextMenu) +
               "],\"keys\":[" + keyTable + "]}");
    return TRUE;
}
