// Command routing through static command maps: a class binds command ids (with notification
// code 0) to member functions that take no arguments; a lookup searches the class's own map
// first and then its base maps.
#pragma once

#include <cstdint>
#include <span>

class CCmdTarget;

using CommandHandler = void (CCmdTarget::*)();

struct CommandMapEntry {
    uint32_t id;
    uint32_t code;  // notification code; 0 for menu commands and button clicks
    CommandHandler handler;
};

struct CommandMap {
    const CommandMap *base;  // null at the root
    std::span<const CommandMapEntry> entries;
};

// One command-map row: id and code 0 to a member function of T.
template <class T>
constexpr CommandMapEntry OnCommand(uint32_t id, void (T::*handler)()) {
    return {id, 0, static_cast<CommandHandler>(handler)};
}

class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;

    // The command map of the most derived class; the root has an empty one.
    virtual const CommandMap *GetMessageMap() const { return &rootMap; }

    // Runs the first handler of the map chain that matches; false when none does, so that
    // the caller goes on to default processing. Id 0 is never handled.
    bool OnCmdMsg(uint32_t id, uint32_t code) {
        if (id == 0) {
            return false;
        }
        for (const CommandMap *map = GetMessageMap(); map != nullptr; map = map->base) {
            for (const CommandMapEntry &entry : map->entries) {
                if (entry.id == id && entry.code == code) {
                    (this->*entry.handler)();
                    return true;
                }
            }
        }
        return false;
    }

protected:
    static constexpr CommandMap rootMap{nullptr, {}};
};
