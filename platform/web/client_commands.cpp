// The commands on the picture: the page shows the context menu's items as buttons beside the
// canvas and sends their commands, and those of the keys, while no modal loop runs.
#include "platform/client_commands.h"

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "platform/key_text.h"
#include "platform/web/page_client.h"
#include "platform/web/page_port.h"
#include "platform/wnd.h"

BOOL SetClientCommands(CWnd &frame, std::span<const AcceleratorTemplate> keys,
                       std::span<const MenuItemTemplate> contextMenu) {
    if (frame.GetClientArea() == nullptr || PageWindow() != &frame) {
        return FALSE;
    }
    std::vector<PageObject> keyTable;
    // The page matches the browser's key events against chords read here, by the same rule as
    // every backend's, so that no text of a key is parsed twice.
    for (const AcceleratorTemplate &key : keys) {
        const std::optional<KeyChord> chord = ReadKeyText(key.keys);
        if (!chord) {
            continue;
        }
        // The browser's name of the key, as KeyboardEvent.key gives it in lower case.
        const std::string name = chord->function != 0
                                     ? "f" + std::to_string(chord->function)
                                     : std::string(1, char(std::tolower(chord->character)));
        keyTable.push_back(PageObject()
                               .Text("key", name)
                               .Bool("ctrl", chord->ctrl)
                               .Bool("shift", chord->shift)
                               .Bool("alt", chord->alt)
                               .Int("id", key.id));
    }
    PostToPage(PageMessage("pictureCommands")
                   .Objects("picture", MenuItemObjects(contextMenu))
                   .Objects("keys", keyTable));
    return TRUE;
}
