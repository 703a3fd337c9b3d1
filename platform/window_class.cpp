/*
 * Registers window classes under names made from their style, cursor, background and icon, so that
 * asking again with the same four gives the same name without a second registration. The table
 * that AfxRegisterWndClass fills is the one FindWindowClass searches.
 */
#include "platform/window_class.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "platform/backend.h"
#include "platform/names.h"

namespace {

// Nodes of a map never move, so the names handed out stay valid.
std::map<std::string, WindowClass, NameLess> &RegisteredClasses() {
    static std::map<std::string, WindowClass, NameLess> classes;
    return classes;
}

}  // namespace

const char *AfxRegisterWndClass(UINT style, HCURSOR cursor, HBRUSH background, HICON icon) {
    char name[96];
    std::snprintf(name, sizeof name, "Afx:%x:%" PRIxPTR ":%" PRIxPTR ":%" PRIxPTR, style,
                  reinterpret_cast<uintptr_t>(cursor), reinterpret_cast<uintptr_t>(background),
                  reinterpret_cast<uintptr_t>(icon));
    const auto [entry, added] =
        RegisteredClasses().try_emplace(name, WindowClass{style, cursor, background, icon});
    // Entered first, then registered; an entry the system refuses is taken out again, or the next
    // call would return its name as if it were registered.
    if (added && !backend::RegisterSystemClass(name, entry->second)) {
        RegisteredClasses().erase(entry);
        return nullptr;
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
