#include "os/program_command.h"

#include <windows.h>

#include <string_view>

#include "os/windows/wide.h"

namespace {

// A folder's full path without a closing backslash, to compare with another.
std::wstring FullFolder(const std::wstring &folder) {
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFullPathNameW(folder.c_str(), DWORD(full.size()), full.data(), nullptr);
        if (length == 0)
            return folder;
        if (length < full.size()) {
            full.resize(length);
            break;
        }
        full.resize(length);
    }
    while (full.size() > 1 && (full.back() == L'\\' || full.back() == L'/'))
        full.pop_back();
    return full;
}

bool SameFolder(const std::wstring &a, const std::wstring &b) {
    return CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) ==
           CSTR_EQUAL;
}

std::wstring EnvironmentPath() {
    std::wstring path(GetEnvironmentVariableW(L"PATH", nullptr, 0), L'\0');
    if (path.empty())
        return path;
    path.resize(GetEnvironmentVariableW(L"PATH", path.data(), DWORD(path.size())));
    return path;
}

}  // namespace

// A console looks the name up folder by folder along the PATH (after the current folder, which
// a user's console is rarely in): the first folder that holds name.exe is the one it runs.
std::string SiblingProgramCommand(const std::string &name) {
    std::wstring self(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, self.data(), DWORD(self.size()));
        if (length < self.size()) {
            self.resize(length);
            break;
        }
        self.resize(2 * self.size());
    }
    const std::wstring folder = FullFolder(self.substr(0, self.find_last_of(L"\\/") + 1));
    const std::wstring file = WideFromUtf8(name) + L".exe";
    const std::wstring path = EnvironmentPath();
    for (size_t start = 0; start < path.size();) {
        size_t end = path.find(L';', start);
        if (end == std::wstring::npos)
            end = path.size();
        std::wstring entry = path.substr(start, end - start);
        start = end + 1;
        if (entry.size() >= 2 && entry.front() == L'"' && entry.back() == L'"')
            entry = entry.substr(1, entry.size() - 2);
        if (entry.empty())
            continue;
        const DWORD attributes = GetFileAttributesW((entry + L"\\" + file).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            if (SameFolder(FullFolder(entry), folder))
                return name;
            break;
        }
    }
    // No path on Windows holds a double quote.
    return "\"" + Utf8FromWide(folder + L"\\" + file) + "\"";
}
