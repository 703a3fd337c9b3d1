// The commands on a headless frame's picture: the keys as chords read by the layer's one
// key-text rule, and the context menu's items, which the queue's key and context-menu input
// reach while no modal window runs.
#include "platform/client_commands.h"

#include <optional>

#include "platform/headless/system.h"
#include "platform/key_text.h"
#include "platform/wnd.h"

BOOL SetClientCommands(CWnd &frame, std::span<const AcceleratorTemplate> keys,
                       std::span<const MenuItemTemplate> contextMenu) {
    HWND window = frame.GetSafeHwnd();
    if (window == nullptr || frame.GetClientArea() == nullptr ||
        window->kind != headless::WindowKind::kFrame) {
        return FALSE;
    }
    window->keys.clear();
    for (const AcceleratorTemplate &key : keys) {
        if (const std::optional<KeyChord> chord = ReadKeyText(key.keys)) {
            window->keys.push_back({*chord, key.id});
        }
    }
    window->contextMenu.assign(contextMenu.begin(), contextMenu.end());
    return TRUE;
}
