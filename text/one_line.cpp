#include "text/one_line.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendByteEscape(std::string &line, unsigned char byte) {
    line += "\\x";
    line += kHex[byte >> 4];
    line += kHex[byte & 15];
}

// The length of the well-formed UTF-8 sequence at text[at] (at least 2 bytes), and its code
// point; 0 where there is none: a stray continuation byte, a cut sequence, an overlong form, a
// surrogate or a value past U+10FFFF.
size_t SequenceAt(std::string_view text, size_t at, char32_t &point) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    size_t length = 0;
    char32_t least = 0;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2, least = 0x80, point = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3, least = 0x800, point = lead & 0x0f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4, least = 0x10000, point = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() - at < length)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xc0) != 0x80)
            return 0;
        point = point << 6 | (next & 0x3f);
    }
    if (point < least || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff))
        return 0;
    return length;
}

// Whether a terminal may take the code point as a control or a line break.
bool BreaksTheLine(char32_t point) {
    return (point >= 0x80 && point <= 0x9f) || point == 0x2028 || point == 0x2029;
}

}  // namespace

std::string OneLine(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const unsigned char byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x20 && byte < 0x7f) {
            line += char(byte);
            ++at;
            continue;
        }
        if (byte < 0x80) {
            if (byte == '\n')
                line += "\\n";
            else if (byte == '\r')
                line += "\\r";
            else if (byte == '\t')
                line += "\\t";
            else
                AppendByteEscape(line, byte);
            ++at;
            continue;
        }
        char32_t point = 0;
        const size_t length = SequenceAt(text, at, point);
        if (length == 0) {
            AppendByteEscape(line, byte);
            ++at;
        } else if (BreaksTheLine(point)) {
            line += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                line += kHex[(point >> shift) & 15];
            at += length;
        } else {
            line.append(text.substr(at, length));
            at += length;
        }
    }
    return line;
}
