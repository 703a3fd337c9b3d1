// The journal of files put in place together: every name survives, whatever bytes it holds,
// and any damage to the text makes it no journal at all, so that a recovery acts only on what
// a run wrote whole.
#include "os/posix/placing_journal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::vector<PlacingJournalEntry> kEntries = {
    {".f000.png.egg-partial-k3x9q2", "f000.png", 1234567, 174},
    {".a b.egg-whole-000000", "a b", 1, 0},
    {".two\nlines.egg-partial-abcdef", "two\nlines", 18446744073709551615u, 9},
    {".9:colon 3:x.egg-partial-zzzzzz", "9:colon 3:x", 42, 1u << 31},
    {".check 0.egg-partial-aaaaaa", "check 0", 7, 7},
};

TEST(PlacingJournal, GivesBackEveryEntryAsWritten) {
    for (size_t n = 0; n <= kEntries.size(); ++n) {
        const std::vector<PlacingJournalEntry> entries(kEntries.begin(), kEntries.begin() + n);
        const auto decoded = DecodePlacingJournal(EncodePlacingJournal(entries));
        ASSERT_TRUE(decoded.has_value()) << n << " entries";
        EXPECT_EQ(*decoded, entries);
    }
}

TEST(PlacingJournal, AnyDamageMakesItNoJournal) {
    const std::string whole = EncodePlacingJournal(kEntries);
    for (size_t at = 0; at < whole.size(); ++at) {
        std::string changed = whole;
        changed[at] = char(changed[at] ^ 0x20);
        EXPECT_FALSE(DecodePlacingJournal(changed).has_value()) << "byte " << at << " changed";
        EXPECT_FALSE(DecodePlacingJournal(whole.substr(0, at)).has_value())
            << "cut after " << at << " bytes";
    }
    EXPECT_FALSE(DecodePlacingJournal(whole + "\n").has_value());
}

TEST(PlacingJournal, RefusesNamesThatLeaveTheFolder) {
    for (const char *name : {"../f000.png", "sub/f000.png", "..", "."}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(DecodePlacingJournal(EncodePlacingJournal({{name, "f000.png", 1, 1}})));
        EXPECT_FALSE(DecodePlacingJournal(EncodePlacingJournal({{".t", name, 1, 1}})));
    }
}

}  // namespace
