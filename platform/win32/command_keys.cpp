/*
 * Runs a key message through the accelerator table of the root window above its target, so that a
 * key pressed in a child window still works the frame's commands.
 */
#include "platform/win32/command_keys.h"

#include "platform/win32/client_area.h"
#include "platform/wnd.h"

bool TranslateCommandKey(MSG &message) {
    if (message.hwnd == nullptr) {
        return false;
    }
    HWND top = GetAncestor(message.hwnd, GA_ROOT);
    const CWnd *window = CWnd::FromHandlePermanent(top);
    const Win32ClientArea *client = window != nullptr ? Win32ClientOf(*window) : nullptr;
    return client != nullptr && client->keys() != nullptr &&
           TranslateAcceleratorW(top, client->keys(), &message) != 0;
}
