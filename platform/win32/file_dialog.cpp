#include "platform/file_dialog.h"

#include <string>
#include <vector>

#include "platform/win32/text.h"
#include "platform/wnd.h"

namespace {

// The dialog's filter from a name filter such as "PNG images (*.png)": the name, then the
// patterns in its parentheses, each part ending in a zero, and a zero after the last.
std::wstring FilterOf(const char *filter) {
    const std::string text = filter != nullptr ? filter : "";
    const size_t open = text.rfind('(');
    const size_t close = text.rfind(')');
    std::string patterns = "*.*";
    if (open != std::string::npos && close != std::string::npos && open < close) {
        patterns = text.substr(open + 1, close - open - 1);
        for (char &c : patterns) {
            c = c == ' ' ? ';' : c;
        }
    }
    std::wstring result = WideFromUtf8(text);
    result.push_back(L'\0');
    result += WideFromUtf8(patterns);
    result.push_back(L'\0');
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
    std::wstring folder(MAX_PATH, L'\0');
    folder.resize(GetCurrentDirectoryW(DWORD(folder.size()), folder.data()));

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner != nullptr ? owner->GetSafeHwnd() : nullptr;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = path.data();
    dialog.nMaxFile = DWORD(path.size());
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    dialog.lpstrTitle = caption.c_str();
    dialog.lpstrDefExt = suffix.empty() ? nullptr : suffix.c_str();
    // The dialog asks before an existing file is picked, and leaves the current folder as it was.
    dialog.Flags =
        OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY | OFN_EXPLORER;
    if (GetSaveFileNameW(&dialog) == 0) {
        return std::nullopt;
    }
    return Utf8FromWide(path.data());
}
