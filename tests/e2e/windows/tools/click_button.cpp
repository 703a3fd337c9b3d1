// A test tool for the Windows programs under Wine: clicks the button with the given text (its
// "&" left out) in a top-level window whose caption, without trailing spaces, is the given
// one, as a click with the mouse would: the button's notification goes to its window, posted,
// so the tool neither waits for what the click starts nor depends on which window is active.
// Exit code 1 when no such window has such a visible, enabled button.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::wstring Wide(const char *utf8) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring wide(size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide.data(), size);
    wide.resize(wide.size() - 1);
    return wide;
}

std::wstring TextOf(HWND window) {
    wchar_t text[1024];
    DWORD_PTR length = 0;
    if (SendMessageTimeoutW(window, WM_GETTEXT, std::size(text), LPARAM(text), SMTO_ABORTIFHUNG,
                            10000, &length) == 0)
        return {};
    return std::wstring(text, length);
}

struct Search {
    std::wstring caption, button;
    HWND found = nullptr;
};

BOOL CALLBACK FindButton(HWND child, LPARAM context) {
    auto &search = *reinterpret_cast<Search *>(context);
    wchar_t className[32];
    GetClassNameW(child, className, int(std::size(className)));
    std::wstring text = TextOf(child);
    std::erase(text, L'&');
    if (lstrcmpiW(className, L"Button") == 0 && text == search.button && IsWindowVisible(child) &&
        IsWindowEnabled(child)) {
        search.found = child;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindWindowWithButton(HWND window, LPARAM context) {
    auto &search = *reinterpret_cast<Search *>(context);
    std::wstring caption = TextOf(window);
    while (!caption.empty() && caption.back() == L' ')
        caption.pop_back();
    if (caption == search.caption && IsWindowVisible(window))
        EnumChildWindows(window, FindButton, context);
    return search.found == nullptr;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: click_button CAPTION BUTTON\n");
        return 2;
    }
    Search search{Wide(argv[1]), Wide(argv[2])};
    EnumWindows(FindWindowWithButton, LPARAM(&search));
    if (search.found == nullptr)
        return 1;
    const HWND parent = GetParent(search.found);
    const int id = GetDlgCtrlID(search.found);
    return PostMessageW(parent, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(search.found)) ? 0
                                                                                              : 1;
}
