/*
 * Keeps a table of window classes under names built from their attributes, and registers each new
 * one with Windows. The table entry is made first and taken back if the system refuses, so a class
 * found by name is one the system accepted.
 */
#include "platform/window_class.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "platform/names.h"
#include "platform/win32/text.h"
#include "platform/win32/window_proc.h"

namespace {

// Nodes of a map never move, so the names handed out stay valid.
std::map<std::string, WindowClass, NameLess> &RegisteredClasses() {
    static std::map<std::string, WindowClass, NameLess> classes;
    return classes;
}

}  // namespace

const char *AfxRegisterWndClass(UINT style, HCURSOR cursor, HBRUSH background, HICON icon) {
    char name[96];
    // Equal attributes give equal names: style 3 with null handles gives "Afx:3:0:0:0". With
    // 64-bit handles the name takes at most 63 characters, so it fits.
    std::snprintf(name, sizeof name, "Afx:%x:%" PRIxPTR ":%" PRIxPTR ":%" PRIxPTR, style,
                  reinterpret_cast<uintptr_t>(cursor), reinterpret_cast<uintptr_t>(background),
                  reinterpret_cast<uintptr_t>(icon));
    const auto [entry, added] =
        RegisteredClasses().try_emplace(name, WindowClass{style, cursor, background, icon});
    if (added) {
        const std::wstring wideName = WideFromUtf8(name);
        WNDCLASSEXW system{};
        system.cbSize = sizeof system;
        system.style = style;
        system.lpfnWndProc = &LayerWindowProc;
        system.hInstance = GetModuleHandleW(nullptr);
        system.hIcon = icon;
        system.hCursor = cursor;
        system.hbrBackground = background;
        system.lpszClassName = wideName.c_str();
        // The system reads wideName through a bare pointer, so the string must live until this
        // call returns.
        if (RegisterClassExW(&system) == 0) {
            // Left in place, the entry would make the next call return a name Windows does not
            // know.
            RegisteredClasses().erase(entry);
            return nullptr;
        }
    }
    return entry->first.c_str();
}

const WindowClass *FindWindowClass(const char *name) {
    if (name == nullptr) {
        return nullptr;
    }
    const auto &classes = RegisteredClasses();
    const auto found = classes.find(std::string_view(name));
    return found == classes.end() ? nullptr : &found->second;
}
