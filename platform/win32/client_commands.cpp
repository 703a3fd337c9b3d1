/*
 * Turns portable key and menu descriptions into an accelerator table and a pop-up menu, and gives
 * both to a frame's client area. The client area then owns the handles: the message loop
 * translates keys with the table, and OpenContextMenu shows the menu.
 */
#include "platform/client_commands.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/client_area.h"
#include "platform/names.h"
#include "platform/win32/text.h"
#include "platform/wnd.h"

namespace {

// The key of a portable key-sequence text: modifiers joined by '+' before one key, a letter,
// a digit or F1 to F24. Nothing for a text it does not read.
std::optional<ACCEL> AcceleratorOf(std::string_view text, WORD id) {
    ACCEL key{FVIRTKEY, 0, id};
    while (true) {
        const size_t plus = text.find('+');
        // A '+' at the very end is not a separator. "Ctrl+Shift+F5" loses "Ctrl+" and "Shift+" in
        // two rounds and leaves "F5" as the key.
        if (plus == std::string_view::npos || plus + 1 == text.size()) {
            break;
        }
        const std::string_view modifier = text.substr(0, plus);
        if (SameName(modifier, "Ctrl")) {
            key.fVirt |= FCONTROL;
        } else if (SameName(modifier, "Shift")) {
            key.fVirt |= FSHIFT;
        } else if (SameName(modifier, "Alt")) {
            key.fVirt |= FALT;
        } else {
            return std::nullopt;
        }
        text.remove_prefix(plus + 1);
    }
    // The virtual-key codes of letters and digits are their upper-case ASCII codes, so the folded
    // character serves as the code.
    if (text.size() == 1 && std::isalnum(static_cast<unsigned char>(text[0]))) {
        key.key = WORD(FoldCase(text[0]));
        return key;
    }
    if (text.size() >= 2 && FoldCase(text[0]) == 'F') {
        // "F12" gives 12 and so VK_F1 + 11, which is VK_F12. Text without a number gives 0 and is
        // refused with the rest outside the range.
        const int number = std::atoi(std::string(text.substr(1)).c_str());
        if (number >= 1 && number <= 24) {
            key.key = WORD(VK_F1 + number - 1);
            return key;
        }
    }
    return std::nullopt;
}

}  // namespace

BOOL SetClientCommands(CWnd &frame, std::span<const AcceleratorTemplate> keys,
                       std::span<const MenuItemTemplate> contextMenu) {
    ClientArea *client = frame.GetClientArea();
    if (client == nullptr) {
        return FALSE;
    }
    std::vector<ACCEL> table;
    for (const AcceleratorTemplate &key : keys) {
        // A key text that cannot be read is left out of the table without failing the call.
        if (const std::optional<ACCEL> accelerator = AcceleratorOf(key.keys, key.id)) {
            table.push_back(*accelerator);
        }
    }
    // With no entries the handle stays null, which the message loop takes as no keys to translate.
    HACCEL accelerators =
        table.empty() ? nullptr : CreateAcceleratorTableW(table.data(), int(table.size()));

    HMENU menu = nullptr;
    if (!contextMenu.empty()) {
        // A pop-up of the menu's items, each showing the key the table gives its command.
        HMENU items = CreatePopupMenu();
        for (const MenuItemTemplate &item : contextMenu) {
            std::string text = item.text;
            // The first key with the item's id is shown: "Copy" with "Ctrl+C" becomes "Copy", a
            // tab and "Ctrl+C", and the menu sets what follows the tab in its own column.
            for (const AcceleratorTemplate &key : keys) {
                if (key.id == item.id) {
                    text = text + "\t" + key.keys;
                    break;
                }
            }
            AppendMenuW(items, MF_STRING, item.id, WideFromLatin1(text).c_str());
        }
        // OpenContextMenu takes submenu 0, so the pop-up is wrapped in an outer menu. Destroying
        // the outer menu destroys the pop-up with it.
        menu = CreateMenu();
        AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(items), L"");
    }
    client->SetCommands(accelerators, menu);
    return TRUE;
}
