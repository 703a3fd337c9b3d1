#include "os/arguments.h"

// shellapi.h needs the declarations of windows.h before it.
#include <windows.h>

#include <shellapi.h>

#include <algorithm>

#include "os/windows/wide.h"

// The C runtime's argv is in the ANSI code page, which cannot hold every name a path may
// have: the wide command line holds them all.
std::vector<std::string> ProgramArguments(int argc, char **argv) {
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr)
        return {argv + std::min(argc, 1), argv + argc};
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(Utf8FromWide(wide[i]));
    LocalFree(wide);
    return arguments;
}
