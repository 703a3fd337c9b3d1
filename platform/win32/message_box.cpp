/*
 * Shows the system's message box and narrows its answer: an OK/Cancel box gives IDCANCEL for
 * anything but IDOK, a failed call's 0 included; other types give IDOK.
 */
#include "platform/message_box.h"

#include "platform/win32/text.h"
#include "platform/wnd.h"

int MessageBoxA(CWnd *owner, const char *text, const char *caption, UINT type) {
    HWND window = owner != nullptr ? owner->GetSafeHwnd() : nullptr;
    const int chosen = MessageBoxW(window, WideFromUtf8(text != nullptr ? text : "").c_str(),
                                   WideFromUtf8(caption != nullptr ? caption : "").c_str(),
                                   type | (window != nullptr ? 0 : MB_TASKMODAL));
    return (type & 0x0F) == MB_OKCANCEL && chosen != IDOK ? IDCANCEL : IDOK;
}
