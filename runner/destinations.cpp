#include "runner/destinations.h"

#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "files/placing_journal_name.h"

namespace {

constexpr int kMaxSymlinkHops = 40;

// How messages name a role: "--stats", "--trace t.txt", "--output f%d.png (frame 1, f1.png)".
std::string Described(const OutputRole &role) {
    std::string text = role.option;
    if (!role.path.empty())
        text += " " + role.path;
    if (role.frame >= 0)
        text += " (frame " + std::to_string(role.frame) + ", " + role.frameName + ")";
    return text;
}

// Two roles that would write one place, the earlier first; two frames of one output are named
// as such.
Error BothWrite(const OutputRole &earlier, const OutputRole &later, const char *place) {
    if (earlier.frame >= 0 && later.frame >= 0)
        return Error(earlier.option + " " + earlier.path + ": frames " +
                     std::to_string(earlier.frame) + " and " + std::to_string(later.frame) + " (" +
                     earlier.frameName + ", " + later.frameName + ") would both write to " + place);
    return Error(Described(earlier) + " and " + Described(later) + " would both write to " + place);
}

// The path in the file system library's terms, from UTF-8 on every system; nullopt for bytes
// that are not UTF-8 where the library must convert them (on Windows).
std::optional<std::filesystem::path> PathOf(const std::string &text) {
    try {
        return std::filesystem::path(std::u8string(text.begin(), text.end()));
    } catch (const std::system_error &) {
        return std::nullopt;
    }
}

// Whether the path's file name is the journal's.
bool IsJournalName(const std::filesystem::path &path) {
    const std::u8string name = path.filename().u8string();
    std::string text(name.begin(), name.end());
#ifdef _WIN32
    // The file systems of Windows take a name in any case for the same file.
    for (char &c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
#endif
    return IsPlacingJournalName(text);
}

}  // namespace

ErrorOr<void> Destinations::CheckName(const OutputRole &role) {
    if (role.written() == "-")
        return {};
    std::optional<std::filesystem::path> path = PathOf(role.written());
    // The name as given, and each name its links lead to: the last is the file written.
    for (int hop = 0; path && hop <= kMaxSymlinkHops; ++hop) {
        if (IsJournalName(*path))
            return Error(Described(role) + ": egg-render keeps the name " + kPlacingJournalName +
                         " for its journal of the files it puts in place together");
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(*path, error)))
            break;
        const std::filesystem::path link = std::filesystem::read_symlink(*path, error);
        if (error)
            break;
        path = link.is_absolute() ? link : path->parent_path() / link;
    }
    return {};
}

ErrorOr<void> Destinations::Add(const OutputRole &role,
                                const std::optional<OutputDestination> &where) {
    const bool onStandardOutput = role.option == "--stats" || role.written() == "-" ||
                                  (where && standardOutput_ && *where == *standardOutput_);
    if (onStandardOutput) {
        if (onStandardOutput_)
            return BothWrite(*onStandardOutput_, role, "standard output");
        onStandardOutput_ = role;
        return {};
    }
    if (!where)
        return {};
    const auto [at, added] = files_.try_emplace({where->device, where->inode, where->name}, role);
    if (!added)
        return BothWrite(at->second, role, "the same file");
    return {};
}
