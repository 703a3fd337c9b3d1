// The journal of files put in place together: every name survives, whatever bytes it holds,
// and any damage to the text makes it no journal at all, so that a recovery acts only on what
// a run wrote whole.
#include "files/placing_journal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The first number of an entry is its place in the folder list, 0 or 1 here. The names hold
// spaces, newlines, and digits followed by colons, so a decoder that split the text at such bytes
// would give back other names. 18446744073709551615 is the largest 64-bit value, and 1u << 31 no
// longer fits a signed 32-bit integer.
const PlacingJournal kJournal = {
    {{64769, 131, "/home/u/frames"}, {2049, 2, "/mnt/two\nlines 3:x"}},
    {
        {0, ".f000.png.egg-partial-k3x9q2", "f000.png", 1234567, 174, 99},
        {1, ".a b.egg-whole-000000", "a b", 1, 0, 0},
        {0, ".two\nlines.egg-partial-abcdef", "two\nlines", 18446744073709551615u, 9, 1},
        {1, ".9:colon 3:x.egg-partial-zzzzzz", "9:colon 3:x", 42, 1u << 31, 2},
        {0, ".check 0.egg-partial-aaaaaa", "check 0", 7, 7, 3},
    }};

TEST(PlacingJournal, GivesBackEveryEntryAsWritten) {
    // From 0 to 5 entries, with both folders kept: a journal with folders but no entries still has
    // to decode.
    for (size_t n = 0; n <= kJournal.entries.size(); ++n) {
        PlacingJournal journal = kJournal;
        journal.entries.resize(n);
        const auto decoded = DecodePlacingJournal(EncodePlacingJournal(journal));
        ASSERT_TRUE(decoded.has_value()) << n << " entries";
        EXPECT_EQ(*decoded, journal);
    }
}

TEST(PlacingJournal, AnyDamageMakesItNoJournal) {
    const std::string whole = EncodePlacingJournal(kJournal);
    for (size_t at = 0; at < whole.size(); ++at) {
        std::string changed = whole;
        // Flipping one bit changes the byte whatever it was and keeps the length, so '0' (0x30)
        // becomes 0x10 and a newline (0x0A) becomes '*'.
        changed[at] = char(changed[at] ^ 0x20);
        EXPECT_FALSE(DecodePlacingJournal(changed).has_value()) << "byte " << at << " changed";
        // The cuts run from the empty text to the one that lacks only its last byte.
        EXPECT_FALSE(DecodePlacingJournal(whole.substr(0, at)).has_value())
            << "cut after " << at << " bytes";
    }
    EXPECT_FALSE(DecodePlacingJournal(whole + "\n").has_value());
}

TEST(PlacingJournal, RefusesNamesThatLeaveTheFolderAndFoldersItDoesNotList) {
    for (const char *name : {"../f000.png", "sub/f000.png", "..", ".", "/etc/passwd"}) {
        SCOPED_TRACE(name);
        // The bad name stands once as the first name of the entry and once as the second, with
        // everything else valid, so each position has to be checked by itself.
        const PlacingJournal bad[] = {
            {{{1, 2, "/d"}}, {{0, name, "f000.png", 1, 1, 0}}},
            {{{1, 2, "/d"}}, {{0, ".t", name, 1, 1, 0}}},
        };
        for (const PlacingJournal &journal : bad)
            EXPECT_FALSE(DecodePlacingJournal(EncodePlacingJournal(journal)));
    }
    // The only folder has index 0, so an entry that asks for index 1 points past the list.
    const PlacingJournal noSuchFolder = {{{1, 2, "/d"}}, {{1, ".t", "t", 1, 1, 0}}};
    EXPECT_FALSE(DecodePlacingJournal(EncodePlacingJournal(noSuchFolder)));
    EXPECT_FALSE(DecodePlacingJournal(EncodePlacingJournal({{}, {}})));
}

TEST(PlacingJournal, ItsNameIsEachUsersOwnAndNoOutputsName) {
    EXPECT_TRUE(IsPlacingJournalName(PlacingJournalName()));
    for (const char *name : {".egg-placing-journal", ".egg-placing-journal-0",
                             ".egg-placing-journal-1000", ".egg-placing-journal-s1x9"})
        EXPECT_TRUE(IsPlacingJournalName(name)) << name;
    // Each differs in one way: no leading dot, a suffix after a dot, nothing after the last dash,
    // a capital letter.
    for (const char *name : {"egg-placing-journal", ".egg-placing-journal.bak",
                             ".egg-placing-journal-", ".egg-placing-journal-A", "x.png"})
        EXPECT_FALSE(IsPlacingJournalName(name)) << name;
}

}  // namespace
