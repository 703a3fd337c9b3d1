// The start-up and the application object, the same on every platform; the window system's
// part comes from its backend (backend.h).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>
#include <vector>

#include "os/arguments.h"
#include "platform/app.h"
#include "platform/backend.h"

namespace {

// Takes the process from its entry point to its exit code around one application object, which
// puts itself in currentApp when constructed and so must exist before AfxWinMain runs. The argc
// form of AfxWinMain stores the arguments and lets ReadCommandLine end the run early; otherwise
// the other form connects the window system, initialises the program, runs its loop and
// disconnects. Error lines begin with programName, which stays "program" until AfxWinInit sets it.
constinit CWinApp *currentApp = nullptr;
std::string programName = "program";

// The program file's name without its folder, and without the suffix the system gives programs,
// as messages name the program.
std::string ProgramNameOf(const char *path) {
    std::string text = path != nullptr ? path : "";
    // The position stays valid after the suffix is cut from the end: with '/' as separator and
    // ".exe" as suffix, "bin/Egg.EXE" gives 3, shrinks to "bin/Egg" and returns "Egg".
    const size_t slash = text.find_last_of(backend::kPathSeparators);
    const std::string_view suffix = backend::kProgramSuffix;
    if (!suffix.empty() && text.size() > suffix.size()) {
        std::string end = text.substr(text.size() - suffix.size());
        // Lowers only a copy of the ending, so the name keeps its case.
        std::transform(end.begin(), end.end(), end.begin(),
                       [](char c) { return char(std::tolower(c)); });
        if (end == suffix) {
            text.resize(text.size() - suffix.size());
        }
    }
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

[[noreturn]] void EndOnUncaughtException() {
    std::string what = "unknown";
    // Null when terminate was called with no exception in flight; the text then stays "unknown",
    // as it does for a thrown type outside std::exception.
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception &error) {
            what = error.what();
        } catch (...) {
        }
    }
    AfxReportError("ended by an uncaught exception: " + what);
    std::fflush(stderr);
    std::_Exit(3);
}

}  // namespace

CWinApp::CWinApp() {
    currentApp = this;
}

CWinApp::CWinApp(const ResourceTable &resources) : CWinApp() {
    AfxSetResources(resources);
}

CWinApp::~CWinApp() {
    // A later application object may have taken the place, and must keep it.
    if (currentApp == this) {
        currentApp = nullptr;
    }
}

BOOL CWinApp::OnIdle(LONG) {
    return FALSE;
}

CWinApp *AfxGetApp() {
    return currentApp;
}

BOOL AfxWinInit(const char *modulePath, const char *commandLine, int showCommand) {
    // Set before connecting, so that a failure reported there carries the program's name.
    programName = ProgramNameOf(modulePath);
    if (CWinApp *app = currentApp) {
        app->commandLine_ = commandLine != nullptr ? commandLine : "";
        app->m_nCmdShow = showCommand;
    }
    backend::ConnectWindowSystem(modulePath);
    return TRUE;
}

int AfxWinMain(const char *modulePath, const char *commandLine, int showCommand) {
    std::set_terminate(EndOnUncaughtException);
    int exitCode = -1;
    CWinApp *app = AfxGetApp();
    if (app == nullptr) {
        AfxReportError("cannot start: the program has no application object");
    } else if (AfxWinInit(modulePath, commandLine, showCommand) && app->InitApplication() &&
               app->InitInstance()) {
        exitCode = app->Run();
    }
    // Also reached when start-up failed or there is no application, thus possibly with nothing
    // connected.
    AfxWinTerm();
    return exitCode;
}

int AfxWinMain(int argc, char **argv, int showCommand) {
    std::string commandLine;
    std::vector<std::string> arguments = ProgramArguments(argc, argv);
    for (size_t i = 0; i < arguments.size(); ++i) {
        // Joins without quoting: "a b" and "c" become "a b c", so only arguments_ keeps the word
        // boundaries.
        commandLine += (i > 0 ? " " : "") + arguments[i];
    }
    if (CWinApp *app = AfxGetApp()) {
        app->arguments_ = std::move(arguments);
        if (const std::optional<int> exitCode = app->ReadCommandLine()) {
            std::fflush(stdout);
            return *exitCode;
        }
    }
    return AfxWinMain(argc > 0 ? argv[0] : "", commandLine.c_str(), showCommand);
}

void AfxReportError(const std::string &text) {
    std::fprintf(stderr, "%s: %s\n", programName.c_str(), text.c_str());
}
