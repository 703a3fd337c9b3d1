// The journal of files put in place together: which temporary becomes which name in one
// folder, and how to tell each temporary is the whole file that was written, as text that
// names of any bytes survive and whose damage shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The name that the journal of a folder has in it; one at a time, under the folder's lock.
inline constexpr const char *kPlacingJournalName = ".egg-placing-journal";

struct PlacingJournalEntry {
    std::string temporary;  // the temporary's name in the folder
    std::string name;       // the name it is put in place as
    uint64_t inode = 0;     // the temporary's file, which keeps its inode when renamed
    uint64_t size = 0;      // its size once whole
    bool operator==(const PlacingJournalEntry &) const = default;
};

std::string EncodePlacingJournal(const std::vector<PlacingJournalEntry> &entries);
// The entries, or nullopt for text that is not a whole journal.
std::optional<std::vector<PlacingJournalEntry>> DecodePlacingJournal(const std::string &text);
