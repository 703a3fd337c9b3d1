// Window classes as the system registers them: every one with the layer's window procedure.
#include "platform/backend.h"
#include "platform/win32/text.h"
#include "platform/win32/window_proc.h"

bool backend::RegisterSystemClass(const char *name, const WindowClass &windowClass) {
    const std::wstring wideName = WideFromUtf8(name);
    WNDCLASSEXW system{};
    system.cbSize = sizeof system;
    system.style = windowClass.style;
    system.lpfnWndProc = &LayerWindowProc;
    system.hInstance = GetModuleHandleW(nullptr);
    system.hIcon = windowClass.icon;
    system.hCursor = windowClass.cursor;
    system.hbrBackground = windowClass.background;
    system.lpszClassName = wideName.c_str();
    return RegisterClassExW(&system) != 0;
}
