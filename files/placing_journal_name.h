// The name of the journal kept beside files put in place together, which no output may take.
#pragma once

inline constexpr const char *kPlacingJournalName = ".egg-placing-journal";
