/*
 * Converts between one-byte Latin-1 and UTF-8, where codes from 0x80 to 0xFF take two bytes.
 */
#include "platform/latin1_text.h"

#include <cstdint>

std::string Utf8FromLatin1(std::string_view text) {
    std::string utf8;
    utf8.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8 += c;
        } else {
            // The top two bits go in the lead byte, the low six in the next: 0xE9 becomes 0xC3
            // 0xA9.
            utf8 += static_cast<char>(0xC0 | byte >> 6);
            utf8 += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return utf8;
}

std::string Latin1FromUtf8(std::string_view text) {
    std::string latin1;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        // The mask keeps the lead byte's own code bits: 0x1F for two bytes, 0x0F for three, 0x07
        // for four.
        uint32_t code = lead < 0x80 ? lead : lead & (0x3F >> (length - 1));
        bool whole = lead < 0x80 || (lead >= 0xC0 && i + length <= text.size());
        for (size_t k = 1; whole && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            whole = (next & 0xC0) == 0x80;
            code = code << 6 | (next & 0x3F);
        }
        latin1 += whole && code < 0x100 ? static_cast<char>(code) : '?';
        // A broken sequence advances one byte, so reading resumes at the next possible lead: a
        // cut-off 0xE2 0x82 gives two '?', the whole 0xE2 0x82 0xAC one.
        i += whole ? length : 1;
    }
    return latin1;
}
