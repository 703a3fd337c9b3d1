/*
 * Turns a PlacingJournal into text and back, and names the journal files. EncodePlacingJournal
 * writes a first line, the counted folders, the counted entries and last a CRC of all before it.
 * DecodePlacingJournal checks the first line and the CRC, then has a Reader take the fields in the
 * same order and gives nullopt at the first that does not fit. The two must change together, as
 * the text carries no field names.
 */
#include "files/placing_journal.h"

#include <zlib.h>

#include <charconv>
#include <cinttypes>
#include <cstdio>

#include "os/file_system.h"

namespace {

constexpr std::string_view kFirstLine = "egg placing journal 2\n";
// Decoding looks for the last "check " in the text. A name may hold these bytes too, but the eight
// hexadecimal digits and newline that end the check line cannot.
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
    // The length lets a reader step over the name without looking for its end: "a b" before a
    // space becomes "3:a b ".
    AddNumber(text, name.size(), ':');
    text += name;
    text += after;
}

std::string CheckLine(std::string_view text) {
    char check[32];
    std::snprintf(check, sizeof check, "%08" PRIx32 "\n", Crc(text));
    return std::string(kCheck) + check;
}

class Reader {
public:
    explicit Reader(std::string_view text) : rest_(text) {}

    // From "12 7\n", with a space as after, this reads 12 and leaves "7\n". A sign, a leading
    // space or a value over 64 bits fails, and a failure leaves rest_ where it was.
    bool Number(uint64_t &value, char after) {
        const auto [end, error] = std::from_chars(rest_.data(), rest_.data() + rest_.size(), value);
        if (error != std::errc() || end == rest_.data() + rest_.size() || *end != after)
            return false;
        rest_.remove_prefix(size_t(end - rest_.data()) + 1);
        return true;
    }

    bool Text(std::string &text, char after) {
        uint64_t length = 0;
        if (!Number(length, ':') || length == 0 || length + 1 > rest_.size() ||
            rest_[length] != after)
            return false;
        text.assign(rest_.substr(0, length));
        rest_.remove_prefix(length + 1);
        // System calls end a path at its first NUL, so a name with one would stand for another
        // file.
        return text.find('\0') == std::string::npos;
    }

    // A name in a folder: never one that leaves it.
    bool Name(std::string &name, char after) { return Text(name, after) && IsNameInFolder(name); }

    bool Folder(PlacingJournalFolder &folder) {
        return Number(folder.device, ' ') && Number(folder.inode, ' ') && Text(folder.path, '\n');
    }

    bool Entry(PlacingJournalEntry &entry, size_t folders) {
        // The index is checked here, so a decoded entry's folder can be looked up without another
        // test.
        return Number(entry.folder, ' ') && entry.folder < folders && Number(entry.inode, ' ') &&
               Number(entry.size, ' ') && Number(entry.replaced, ' ') &&
               Name(entry.temporary, ' ') && Name(entry.name, '\n');
    }

    bool Done() const { return rest_.empty(); }

private:
    std::string_view rest_;
};

}  // namespace

std::string PlacingJournalName() {
    return std::string(kPlacingJournalName) + "-" + UserTag();
}

bool IsPlacingJournalName(std::string_view name) {
    const std::string_view stem = kPlacingJournalName;
    if (!name.starts_with(stem))
        return false;
    const std::string_view user = name.substr(stem.size());
    // A lone "-" is refused and "-1000" passes. UserTag must keep to these characters, or
    // PlacingJournalName would give a name that is not recognised here.
    return user.empty() || (user.size() > 1 && user[0] == '-' &&
                            user.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789", 1) ==
                                std::string_view::npos);
}

std::string EncodePlacingJournal(const PlacingJournal &journal) {
    std::string text(kFirstLine);
    AddNumber(text, journal.folders.size(), '\n');
    for (const PlacingJournalFolder &folder : journal.folders) {
        AddNumber(text, folder.device, ' ');
        AddNumber(text, folder.inode, ' ');
        AddName(text, folder.path, '\n');
    }
    AddNumber(text, journal.entries.size(), '\n');
    for (const PlacingJournalEntry &entry : journal.entries) {
        AddNumber(text, entry.folder, ' ');
        AddNumber(text, entry.inode, ' ');
        AddNumber(text, entry.size, ' ');
        AddNumber(text, entry.replaced, ' ');
        AddName(text, entry.temporary, ' ');
        AddName(text, entry.name, '\n');
    }
    return text + CheckLine(text);
}

std::optional<PlacingJournal> DecodePlacingJournal(const std::string &text) {
    const size_t checkAt = text.rfind(kCheck);
    if (text.compare(0, kFirstLine.size(), kFirstLine) != 0 || checkAt == std::string::npos ||
        text.compare(checkAt, std::string::npos,
                     CheckLine(std::string_view(text).substr(0, checkAt))) != 0)
        return std::nullopt;
    // The first line holds no "check ", so checkAt is not below its length and the subtraction
    // cannot wrap.
    Reader reader(std::string_view(text).substr(kFirstLine.size(), checkAt - kFirstLine.size()));
    PlacingJournal journal;
    uint64_t count = 0;
    // A folder or an entry takes more than one byte, so a count above the text's length is false;
    // refusing it keeps resize from a huge allocation.
    if (!reader.Number(count, '\n') || count == 0 || count > text.size())
        return std::nullopt;
    journal.folders.resize(count);
    for (PlacingJournalFolder &folder : journal.folders) {
        if (!reader.Folder(folder))
            return std::nullopt;
    }
    if (!reader.Number(count, '\n') || count > text.size())
        return std::nullopt;
    journal.entries.resize(count);
    for (PlacingJournalEntry &entry : journal.entries) {
        if (!reader.Entry(entry, journal.folders.size()))
            return std::nullopt;
    }
    if (!reader.Done())
        return std::nullopt;
    return journal;
}
