// A test tool for the windowed program under Wine: starts it as Explorer or a shortcut does,
// with no standard streams, and waits for it; its exit code is the program's.
//   launch detached PROGRAM ARGUMENTS...   no console either, as from Explorer
//   launch console PROGRAM ARGUMENTS...    beside this tool's console, as from cmd
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// An argument as the program's command-line reader takes it back.
std::wstring Quoted(const std::wstring &argument) {
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

}  // namespace

int wmain(int argc, wchar_t **argv) {
    if (argc < 3 || (std::wstring(argv[1]) != L"detached" && std::wstring(argv[1]) != L"console")) {
        std::fprintf(stderr, "usage: launch detached|console PROGRAM ARGUMENTS...\n");
        return 125;
    }
    std::wstring line;
    for (int i = 2; i < argc; ++i)
        line += (i > 2 ? L" " : L"") + Quoted(argv[i]);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const DWORD flags = std::wstring(argv[1]) == L"detached" ? DETACHED_PROCESS : 0;
    if (!CreateProcessW(argv[2], line.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr,
                        &startup, &process)) {
        std::fprintf(stderr, "launch: cannot start the program (error %lu)\n", GetLastError());
        return 125;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 125;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return int(code);
}
