#include "platform/file_dialog.h"

#include <string>
#include <vector>

#include "platform/win32/text.h"
#include "platform/wnd.h"
// The shell's known folders, with the system's COLORREF kept apart as windows_api.h keeps it.
#define COLORREF SystemColorRef
#include <shlobj.h>
#undef COLORREF
#undef RGB

namespace {

// The folder of the last file chosen in this run.
std::wstring lastFolder;

// Where a user keeps pictures: the Pictures folder, or the Documents or the profile's where
// there is none. Never the current folder, which for a program started from a shortcut or
// Explorer is wherever it was installed, and there a user may not write.
std::wstring PicturesFolder() {
    for (const KNOWNFOLDERID &id : {FOLDERID_Pictures, FOLDERID_Documents, FOLDERID_Profile}) {
        PWSTR found = nullptr;
        const bool ok = SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &found));
        std::wstring folder = ok && found != nullptr ? found : L"";
        CoTaskMemFree(found);
        if (!folder.empty())
            return folder;
    }
    return {};
}

// The folder of an absolute path, without its closing separator.
std::wstring FolderOf(const std::wstring &path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// The dialog's filter from name filters such as "PNG images (*.png);;GIF images (*.gif)": for
// each, the name, then the patterns in its parentheses, each part ending in a zero, and a zero
// after the last.
std::wstring FilterOf(const char *filters) {
    std::wstring result;
    std::string rest = filters != nullptr ? filters : "";
    while (!rest.empty()) {
        const size_t end = rest.find(";;");
        const std::string text = rest.substr(0, end);
        rest = end == std::string::npos ? std::string() : rest.substr(end + 2);
        const size_t open = text.rfind('(');
        const size_t close = text.rfind(')');
        std::string patterns = "*.*";
        if (open != std::string::npos && close != std::string::npos && open < close) {
            patterns = text.substr(open + 1, close - open - 1);
            for (char &c : patterns) {
                c = c == ' ' ? ';' : c;
            }
        }
        result += WideFromUtf8(text);
        result.push_back(L'\0');
        result += WideFromUtf8(patterns);
        result.push_back(L'\0');
    }
    if (result.empty()) {
        result = std::wstring(L"All files\0*.*\0", 14);
    }
    return result;
}

}  // namespace

std::optional<std::string> AskSaveFileName(CWnd *owner, const SaveFileRequest &request) {
    // Room for a long path; the proposed name is where the dialog starts.
    std::vector<wchar_t> path(32768, L'\0');
    const std::wstring proposed = WideFromUtf8(request.proposed != nullptr ? request.proposed : "");
    proposed.copy(path.data(), std::min(proposed.size(), path.size() - 1));
    const std::wstring filter = FilterOf(request.filter);
    const std::wstring caption = WideFromUtf8(request.caption != nullptr ? request.caption : "");
    const std::wstring suffix = WideFromUtf8(request.suffix != nullptr ? request.suffix : "");
    const std::wstring folder = lastFolder.empty() ? PicturesFolder() : lastFolder;

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner != nullptr ? owner->GetSafeHwnd() : nullptr;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = path.data();
    dialog.nMaxFile = DWORD(path.size());
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    dialog.lpstrTitle = caption.c_str();
    // The system adds the chosen filter's extension to a name typed without one.
    dialog.lpstrDefExt = suffix.empty() ? nullptr : suffix.c_str();
    // The dialog asks before an existing file is picked, and leaves the current folder as it was.
    dialog.Flags =
        OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY | OFN_EXPLORER;
    if (GetSaveFileNameW(&dialog) == 0) {
        return std::nullopt;
    }
    lastFolder = FolderOf(path.data());
    return Utf8FromWide(path.data());
}
