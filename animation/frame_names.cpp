/*
 * Parse makes one pass over the text, gathering plain characters into the prefix until the field
 * is met and into the suffix after it. Name later joins prefix, padded number and suffix.
 * LooksLikePattern is a looser test that stops at the first lone percent sign, so Parse can still
 * refuse text it accepts.
 */
#include "animation/frame_names.h"

#include <charconv>

namespace {

constexpr int kMostWidth = 20;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

bool FrameNamePattern::LooksLikePattern(const std::string &text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '%') {
            ++i;
            continue;
        }
        return true;
    }
    return false;
}

std::optional<FrameNamePattern> FrameNamePattern::Parse(const std::string &text) {
    FrameNamePattern pattern;
    bool haveField = false;
    std::string *side = &pattern.prefix_;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            side->push_back(text[i]);
            continue;
        }
        // If '%' was the last character, i is now past the end, and the 'd' check below refuses
        // the text.
        ++i;
        if (i < text.size() && text[i] == '%') {
            side->push_back('%');
            continue;
        }
        if (haveField) {
            return std::nullopt;
        }
        if (i < text.size() && text[i] == '0') {
            pattern.zeroPadded_ = true;
            ++i;
        }
        int width = 0;
        while (i < text.size() && IsDigit(text[i])) {
            width = width * 10 + (text[i] - '0');
            // Tested after each digit, so width never passes 209 and a long run cannot overflow
            // it.
            if (width > kMostWidth) {
                return std::nullopt;
            }
            ++i;
        }
        if (i >= text.size() || text[i] != 'd') {
            return std::nullopt;
        }
        pattern.width_ = width;
        haveField = true;
        side = &pattern.suffix_;
    }
    if (!haveField) {
        return std::nullopt;
    }
    return pattern;
}

std::string FrameNamePattern::Name(int64_t frame) const {
    // The longest int64_t takes 20 characters, so to_chars has room.
    char digits[24];
    std::string number(digits, std::to_chars(digits, digits + sizeof digits, frame).ptr);
    if (int(number.size()) < width_) {
        number.insert(0, size_t(width_) - number.size(), zeroPadded_ ? '0' : ' ');
    }
    return prefix_ + number + suffix_;
}
