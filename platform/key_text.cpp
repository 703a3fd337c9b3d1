/*
 * Reads a key text from the left: each pass of the loop strips one modifier and its '+' and sets a
 * flag, and what remains must be a single key.
 */
#include "platform/key_text.h"

#include <cctype>
#include <cstdlib>
#include <string>

#include "platform/names.h"

std::optional<KeyChord> ReadKeyText(std::string_view text) {
    KeyChord key;
    while (true) {
        const size_t plus = text.find('+');
        // A '+' at the very end is no separator, so "Ctrl++" leaves "+" as the key, which both
        // tests below refuse.
        if (plus == std::string_view::npos || plus + 1 == text.size()) {
            break;
        }
        const std::string_view modifier = text.substr(0, plus);
        if (SameName(modifier, "Ctrl")) {
            key.ctrl = true;
        } else if (SameName(modifier, "Shift")) {
            key.shift = true;
        } else if (SameName(modifier, "Alt")) {
            key.alt = true;
        } else {
            return std::nullopt;
        }
        text.remove_prefix(plus + 1);
    }
    if (text.size() == 1 && std::isalnum(static_cast<unsigned char>(text[0]))) {
        key.character = FoldCase(text[0]);
        return key;
    }
    // A lone "F" was already taken as a letter above. Without leading digits atoi gives 0, so "Fx"
    // fails the range test as "F25" does.
    if (text.size() >= 2 && FoldCase(text[0]) == 'F') {
        const int number = std::atoi(std::string(text.substr(1)).c_str());
        if (number >= 1 && number <= 24) {
            key.function = number;
            return key;
        }
    }
    return std::nullopt;
}
