// The names of the temporaries that outputs are written to, beside the files they become:
// ".f000.png.egg-partial-4k2z-0b7x1q-k3x9q2" is being written and may be incomplete, and
// ".f000.png.egg-whole-…" is a whole new f000.png, left only where a run was killed between its
// last two steps. After what it is come the machine and the run that made it, by which a later
// run of the same user tells one that a killed run left, and then a random part.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// A new temporary's name for target, of what it is ("partial" or "whole"): an
// OutputFile::TemporaryNamer.
std::string PlacingTemporaryName(const std::string &target, const char *what);

struct TemporaryNameParts {
    std::string machine;
    uint32_t run = 0;  // 0 where the run could not be marked
};
// What a name made by PlacingTemporaryName tells; nullopt for any other name.
std::optional<TemporaryNameParts> ParseTemporaryName(const std::string &name);
// Whether temporary is a name that PlacingTemporaryName gives for target.
bool IsTemporaryNameFor(const std::string &temporary, const std::string &target);
