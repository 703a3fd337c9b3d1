// The names of the journals kept beside files put in place together, which no output may take:
// each user's runs keep their own.
#pragma once

#include <string>
#include <string_view>

// What the journals' names start with.
inline constexpr const char *kPlacingJournalName = ".egg-placing-journal";

// The name of this user's journal in a folder: kPlacingJournalName, "-" and the user.
std::string PlacingJournalName();
// Whether name is a journal's name, of this user or another (or of an earlier release).
bool IsPlacingJournalName(std::string_view name);
