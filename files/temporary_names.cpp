/*
 * Builds and reads the names of temporaries. What follows the target has a fixed length for each
 * kind, so SuffixOf finds it by counting from the end, even where the target itself holds ".egg-".
 * ParseTemporaryName and IsTemporaryNameFor both rest on that, and Kept shortens a long target by
 * the same rule when a name is made and when it is compared.
 */
#include "files/temporary_names.h"

#include <string_view>

#include "files/user_locks.h"
#include "os/file_system.h"

namespace {

constexpr std::string_view kLetters = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr size_t kLongestName = 255;  // bytes, the least that the systems allow
constexpr size_t kMachineLength = 4;
// Five digits of base 36 give only 60,466,176 numbers; six give 2,176,782,336, a little over 2^31.
constexpr size_t kRunLength = 6;  // enough for 2^31 runs
constexpr size_t kRandomLength = 6;

std::string RunText(uint32_t run) {
    std::string text(kRunLength, '0');
    for (size_t i = kRunLength; i-- > 0; run /= 36)
        text[i] = kLetters[run % 36];
    return text;
}

std::optional<uint32_t> RunOf(std::string_view text) {
    uint64_t run = 0;
    for (const char c : text) {
        const size_t digit = kLetters.find(c);
        if (digit == std::string_view::npos)
            return std::nullopt;
        run = run * 36 + digit;
    }
    // Six letters can spell more than a run's number may be: "zzzzzz" is 2,176,782,335 and is
    // refused.
    return run < (uint64_t(1) << 31) ? std::optional(uint32_t(run)) : std::nullopt;
}

bool OfLetters(std::string_view text) {
    return text.find_first_not_of(kLetters) == std::string_view::npos;
}

// The suffix's length: ".egg-" what "-" machine "-" run "-" random.
size_t SuffixLength(std::string_view what) {
    return 5 + what.size() + 1 + kMachineLength + 1 + kRunLength + 1 + kRandomLength;
}

// As much of target as leaves room for the suffix, never cut inside a character.
std::string_view Kept(std::string_view target, size_t suffix) {
    // The 1 is for the leading dot. With "partial" the suffix is 31 bytes, so at most 223 of the
    // target stay. A byte of the form 10xxxxxx at the cut continues a UTF-8 character, so the cut
    // moves back to where that character starts.
    size_t room = std::min(target.size(), kLongestName - 1 - suffix);
    while (room > 0 && room < target.size() && (uint8_t(target[room]) & 0xc0) == 0x80)
        --room;
    return target.substr(0, room);
}

// The suffix of name and what it is, where name ends with one.
std::optional<std::string_view> SuffixOf(std::string_view name, std::string_view &what) {
    for (const std::string_view kind : {"partial", "whole"}) {
        const size_t length = SuffixLength(kind);
        if (name.size() <= length + 1 || name.front() != '.')
            continue;
        const std::string_view suffix = name.substr(name.size() - length);
        if (suffix.substr(0, 5) == ".egg-" && suffix.substr(5, kind.size()) == kind) {
            what = kind;
            return suffix;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string PlacingTemporaryName(const std::string &target, const char *what) {
    static const std::string machine = MachineTag().substr(0, kMachineLength);
    uint8_t bytes[kRandomLength];
    RandomBytes(bytes);
    // For the name to be read back, what must be one of the two kinds that SuffixOf looks for, and
    // a short machine tag is filled up with zeros.
    std::string suffix = std::string(".egg-") + what + "-" + machine +
                         std::string(kMachineLength - machine.size(), '0') + "-" +
                         RunText(ThisRun()) + "-";
    for (const uint8_t b : bytes)
        suffix += kLetters[b % kLetters.size()];
    return "." + std::string(Kept(target, suffix.size())) + suffix;
}

std::optional<TemporaryNameParts> ParseTemporaryName(const std::string &name) {
    std::string_view what;
    const std::optional<std::string_view> suffix = SuffixOf(name, what);
    if (!suffix)
        return std::nullopt;
    // "-" machine "-" run "-" random, after ".egg-" and what it is.
    const std::string_view parts = suffix->substr(5 + what.size());
    // In "-4k2z-0b7x1q-k3x9q2" the dashes are at 0, 5 and 12, the machine at 1, the run at 6 and
    // the random part at 13. SuffixOf has settled the length, so these indexes are in range.
    const std::string_view machine = parts.substr(1, kMachineLength);
    const std::string_view run = parts.substr(2 + kMachineLength, kRunLength);
    const std::string_view random = parts.substr(3 + kMachineLength + kRunLength);
    if (parts[0] != '-' || parts[1 + kMachineLength] != '-' ||
        parts[2 + kMachineLength + kRunLength] != '-' || !OfLetters(machine) || !OfLetters(random))
        return std::nullopt;
    const std::optional<uint32_t> number = RunOf(run);
    if (!number)
        return std::nullopt;
    return TemporaryNameParts{std::string(machine), *number};
}

bool IsTemporaryNameFor(const std::string &temporary, const std::string &target) {
    std::string_view what;
    const std::optional<std::string_view> suffix = SuffixOf(temporary, what);
    if (!suffix || !ParseTemporaryName(temporary))
        return false;
    // A long target is known only by its kept start, so two that are cut to the same bytes match
    // the same temporary.
    const std::string_view kept = Kept(target, suffix->size());
    return temporary.size() == 1 + kept.size() + suffix->size() &&
           std::string_view(temporary).substr(1, kept.size()) == kept;
}
