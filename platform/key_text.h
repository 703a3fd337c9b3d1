// The portable text of a key sequence, as accelerator tables give it: modifiers joined by '+'
// before one key ("Ctrl+S", "Shift+F5").
#pragma once

#include <optional>
#include <string_view>

struct KeyChord {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    // An upper-case letter or a digit; 0 for a function key.
    char character = 0;
    // 1 to 24 for F1 to F24; 0 for a character key.
    int function = 0;

    friend bool operator==(const KeyChord &, const KeyChord &) = default;
};

// Modifiers Ctrl, Shift and Alt in any case, before a letter, a digit or F1 to F24; nothing for
// a text it does not read.
std::optional<KeyChord> ReadKeyText(std::string_view text);
