// The application object and the start-up of the process: initialisation of the window
// system, the program's InitInstance, the event loop, and the exit code.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/cmd_target.h"
#include "platform/resource_table.h"
#include "platform/win_types.h"

class CWnd;

class CWinApp : public CCmdTarget {
public:
    // Becomes the application of the process. A null name means the program file's name.
    CWinApp();
    // The same, and puts the program's resources in force for its windows and dialogs.
    explicit CWinApp(const ResourceTable &resources);
    CWinApp(const CWinApp &) = delete;
    CWinApp &operator=(const CWinApp &) = delete;
    ~CWinApp() override;

    // Called with the arguments in place, before the window system is connected: where a
    // program reads its options. An exit code ends the process there, before any window;
    // nullopt goes on to start it.
    virtual std::optional<int> ReadCommandLine() { return std::nullopt; }
    virtual BOOL InitApplication() { return TRUE; }
    // Where the program creates and shows its main window; FALSE skips the event loop.
    virtual BOOL InitInstance() { return TRUE; }
    // The event loop, until the quit message; returns ExitInstance().
    virtual int Run();
    // Called once each time the event loop runs out of work; TRUE would ask for more.
    virtual BOOL OnIdle(LONG count);
    // The exit code: the one the quit message carried.
    virtual int ExitInstance() { return quitCode_; }

    // The command line after the program's own name.
    const std::string &CommandLine() const { return commandLine_; }
    // The same, one word an element, as the process received them.
    const std::vector<std::string> &Arguments() const { return arguments_; }

    int m_nCmdShow = SW_SHOWDEFAULT;  // how the starter asked the main window to be shown
    CWnd *m_pMainWnd = nullptr;

private:
    friend BOOL AfxWinInit(const char *, const char *, int);
    friend int AfxWinMain(int, char **, int);

    std::string commandLine_;
    std::vector<std::string> arguments_;
    int quitCode_ = 0;
};

// The application of the process, or null.
CWinApp *AfxGetApp();

// Stores the start-up values in the application object and connects to the window system.
// Without a usable display it writes one line to stderr and ends the process with exit code
// 255, as a start-up failure.
BOOL AfxWinInit(const char *modulePath, const char *commandLine, int showCommand);
// Disconnects from the window system.
void AfxWinTerm();

// The whole run: AfxWinInit, InitApplication, InitInstance and Run. Returns the exit code:
// the quit code, or -1 when start-up fails before the event loop. An uncaught exception ends
// the process with exit code 3.
int AfxWinMain(const char *modulePath, const char *commandLine, int showCommand);
// The process's own start: hands the arguments to the application, lets its ReadCommandLine
// end the process before any window, and runs the rest as above.
int AfxWinMain(int argc, char **argv, int showCommand);

// One line on stderr, after the program's name.
void AfxReportError(const std::string &text);
