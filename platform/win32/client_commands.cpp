/*
 * Turns a frame's key and menu templates into a system accelerator table and a context menu, then
 * hands both to the frame's client area. A key text that cannot be read gets no accelerator, and
 * the other keys still work.
 */
#include "platform/client_commands.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/key_text.h"
#include "platform/win32/client_area.h"
#include "platform/win32/text.h"
#include "platform/wnd.h"

namespace {

// The key of a portable key-sequence text; nothing for a text it does not read.
std::optional<ACCEL> AcceleratorOf(const char *text, WORD id) {
    const std::optional<KeyChord> chord = ReadKeyText(text);
    if (!chord) {
        return std::nullopt;
    }
    ACCEL key{FVIRTKEY, 0, id};
    if (chord->ctrl) {
        key.fVirt |= FCONTROL;
    }
    if (chord->shift) {
        key.fVirt |= FSHIFT;
    }
    if (chord->alt) {
        key.fVirt |= FALT;
    }
    // Function-key codes are consecutive, so function 5 gives VK_F1 + 4, which is VK_F5. Any other
    // key uses its character as the virtual-key code, which holds for digits and capital letters.
    key.key = chord->function != 0 ? WORD(VK_F1 + chord->function - 1) : WORD(chord->character);
    return key;
}

}  // namespace

BOOL SetClientCommands(CWnd &frame, std::span<const AcceleratorTemplate> keys,
                       std::span<const MenuItemTemplate> contextMenu) {
    Win32ClientArea *client = Win32ClientOf(frame);
    if (client == nullptr) {
        return FALSE;
    }
    std::vector<ACCEL> table;
    for (const AcceleratorTemplate &key : keys) {
        if (const std::optional<ACCEL> accelerator = AcceleratorOf(key.keys, key.id)) {
            table.push_back(*accelerator);
        }
    }
    HACCEL accelerators =
        table.empty() ? nullptr : CreateAcceleratorTableW(table.data(), int(table.size()));

    HMENU menu = nullptr;
    if (!contextMenu.empty()) {
        // A pop-up of the menu's items, each showing the key the table gives its command.
        HMENU items = CreatePopupMenu();
        for (const MenuItemTemplate &item : contextMenu) {
            std::string text = item.text;
            for (const AcceleratorTemplate &key : keys) {
                if (key.id == item.id) {
                    // Text after the tab stands in the menu's shortcut column; the first key
                    // listed for a command wins.
                    text = text + "\t" + key.keys;
                    break;
                }
            }
            AppendMenuW(items, MF_STRING, item.id, WideFromLatin1(text).c_str());
        }
        // OpenContextMenu tracks submenu 0, so the pop-up needs this outer menu, and destroying
        // the outer one destroys both.
        menu = CreateMenu();
        AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(items), L"");
    }
    // The client area now owns both handles and destroys those it held; null leaves it without
    // keys or menu.
    client->SetCommands(accelerators, menu);
    return TRUE;
}
