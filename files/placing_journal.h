// The journal of files put in place together: which temporary becomes which name in which
// folder, and how to tell each temporary is the whole file that was written, as text that
// names of any bytes survive and whose damage shows. A set that spans folders leaves the same
// journal in each of them, so that a run in any one finds all of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/placing_journal_name.h"

// The most that a journal may hold; a longer file of that name is no journal. Each user's
// journal is made only whole, and under that user's lock.
inline constexpr uint64_t kLongestPlacingJournal = uint64_t(64) << 20;

struct PlacingJournalFolder {
    uint64_t device = 0;
    uint64_t inode = 0;
    std::string path;  // absolute, as it was when the journal was written
    bool operator==(const PlacingJournalFolder &) const = default;
};

struct PlacingJournalEntry {
    uint64_t folder = 0;    // its index among the journal's folders
    std::string temporary;  // the temporary's name in the folder
    std::string name;       // the name it is put in place as
    uint64_t inode = 0;     // the temporary's file, which keeps its inode when renamed
    uint64_t size = 0;      // its size once whole
    uint64_t replaced = 0;  // the inode of the file it replaces; 0 where there was none
    bool operator==(const PlacingJournalEntry &) const = default;
};

struct PlacingJournal {
    std::vector<PlacingJournalFolder> folders;
    std::vector<PlacingJournalEntry> entries;
    bool operator==(const PlacingJournal &) const = default;
};

std::string EncodePlacingJournal(const PlacingJournal &journal);
// The journal, or nullopt for text that is not a whole one.
std::optional<PlacingJournal> DecodePlacingJournal(const std::string &text);
