/*
 * Turns a list of placing entries into one text and back, refusing a text that was cut short or
 * changed. The text is a fixed first line, the count, one line for each entry and a closing CRC-32
 * over all before it. Decoding checks the first line and the sum before it parses the entries, and
 * gives either the whole list or nothing.
 */
#include "os/posix/placing_journal.h"

#include <zlib.h>

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <string_view>

namespace {

constexpr std::string_view kFirstLine = "egg placing journal 1\n";
constexpr std::string_view kCheck = "check ";

uint32_t Crc(std::string_view text) {
    return uint32_t(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(text.data()),
                          uInt(text.size())));
}

void AddNumber(std::string &text, uint64_t value, char after) {
    text += std::to_string(value);
    text += after;
}

// A name of any bytes, newlines included: its length, a colon and the bytes.
void AddName(std::string &text, const std::string &name, char after) {
    AddNumber(text, name.size(), ':');
    text += name;
    text += after;
}

class Reader {
public:
    explicit Reader(std::string_view text) : rest_(text) {}

    bool Number(uint64_t &value, char after) {
        const auto [end, error] = std::from_chars(rest_.data(), rest_.data() + rest_.size(), value);
        if (error != std::errc() || end == rest_.data() + rest_.size() || *end != after)
            return false;
        rest_.remove_prefix(size_t(end - rest_.data()) + 1);
        return true;
    }

    // The length says where the name ends, so "3:a b" followed by after reads as "a b" despite the
    // space. An empty name, a slash, a NUL, "." and ".." are refused, so that a name can only mean
    // an entry directly in its folder.
    bool Name(std::string &name, char after) {
        uint64_t length = 0;
        if (!Number(length, ':') || length == 0 || length + 1 > rest_.size() ||
            rest_[length] != after)
            return false;
        name.assign(rest_.substr(0, length));
        rest_.remove_prefix(length + 1);
        return name.find('/') == std::string::npos && name.find('\0') == std::string::npos &&
               name != "." && name != "..";
    }

    bool Done() const { return rest_.empty(); }

private:
    std::string_view rest_;
};

}  // namespace

std::string EncodePlacingJournal(const std::vector<PlacingJournalEntry> &entries) {
    std::string text(kFirstLine);
    AddNumber(text, entries.size(), '\n');
    // Inode 12, size 5, temporary ".a" and name "a" give "12 5 2:.a 1:a" and a newline.
    for (const PlacingJournalEntry &entry : entries) {
        AddNumber(text, entry.inode, ' ');
        AddNumber(text, entry.size, ' ');
        AddName(text, entry.temporary, ' ');
        AddName(text, entry.name, '\n');
    }
    char check[32];
    std::snprintf(check, sizeof check, "%08" PRIx32 "\n", Crc(text));
    return text + std::string(kCheck) + check;
}

std::optional<std::vector<PlacingJournalEntry>> DecodePlacingJournal(const std::string &text) {
    // The last match is the one wanted, since a name may itself contain these bytes.
    const size_t checkAt = text.rfind(kCheck);
    if (text.compare(0, kFirstLine.size(), kFirstLine) != 0 || checkAt == std::string::npos)
        return std::nullopt;
    char check[32];
    std::snprintf(check, sizeof check, "%08" PRIx32 "\n",
                  Crc(std::string_view(text).substr(0, checkAt)));
    // Compares through to the end of the text, so bytes after the sum or a lost final newline fail
    // too.
    if (text.compare(checkAt + kCheck.size(), std::string::npos, check) != 0)
        return std::nullopt;
    Reader reader(std::string_view(text).substr(kFirstLine.size(), checkAt - kFirstLine.size()));
    uint64_t count = 0;
    // Each entry takes more than one byte, so a larger count cannot be true; it is refused before
    // the vector is sized by it.
    if (!reader.Number(count, '\n') || count > text.size())
        return std::nullopt;
    std::vector<PlacingJournalEntry> entries(count);
    for (PlacingJournalEntry &entry : entries) {
        if (!reader.Number(entry.inode, ' ') || !reader.Number(entry.size, ' ') ||
            !reader.Name(entry.temporary, ' ') || !reader.Name(entry.name, '\n'))
            return std::nullopt;
    }
    if (!reader.Done())
        return std::nullopt;
    return entries;
}
