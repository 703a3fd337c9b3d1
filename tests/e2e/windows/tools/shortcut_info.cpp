// A test tool for the installer under Wine: prints what a shortcut (.lnk) holds as the shell
// reads it, one line each in UTF-8: the target, the arguments, the working folder and the
// icon's file and index. Exit code 1 when the shortcut cannot be read.
#include <windows.h>
//
#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const wchar_t *text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(size_t(size > 0 ? size - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
    return utf8;
}

}  // namespace

int wmain(int argc, wchar_t **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: shortcut_info FILE.lnk\n");
        return 2;
    }
    CoInitialize(nullptr);
    IShellLinkW *link = nullptr;
    IPersistFile *file = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void **>(&link))) ||
        FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file))) ||
        FAILED(file->Load(argv[1], STGM_READ))) {
        std::fprintf(stderr, "shortcut_info: cannot read the shortcut\n");
        return 1;
    }
    wchar_t text[MAX_PATH * 4];
    int icon = 0;
    link->GetPath(text, int(std::size(text)), nullptr, SLGP_RAWPATH);
    std::printf("target %s\n", Utf8(text).c_str());
    link->GetArguments(text, int(std::size(text)));
    std::printf("arguments %s\n", Utf8(text).c_str());
    link->GetWorkingDirectory(text, int(std::size(text)));
    std::printf("folder %s\n", Utf8(text).c_str());
    link->GetIconLocation(text, int(std::size(text)), &icon);
    std::printf("icon %s,%d\n", Utf8(text).c_str(), icon);
    file->Release();
    link->Release();
    CoUninitialize();
    return 0;
}
