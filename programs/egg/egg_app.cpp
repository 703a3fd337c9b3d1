#include "programs/egg/egg_app.h"

#include "core/settings.h"
#include "res/program_resources.h"
#include "shell/command_line.h"
#include "shell/egg_window.h"

CEggApp theApp;

CEggApp::CEggApp() : CWinApp(nullptr, ProgramResources()) {}

std::optional<int> CEggApp::ReadCommandLine() {
    return ReadEggCommandLine(Arguments(), EggSettings);
}

BOOL CEggApp::InitInstance() {
    // A window that could not be created ends start-up here: without a window nothing would
    // ever end the event loop.
    auto *window = new CEggWindow;
    if (window->GetSafeHwnd() == nullptr) {
        delete window;
        return FALSE;
    }
    m_pMainWnd = window;
    m_pMainWnd->ShowWindow(m_nCmdShow);
    m_pMainWnd->UpdateWindow();
    return TRUE;
}
