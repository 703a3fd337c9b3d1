/*
 * Connects the program's resources, command line and main window to the one application object
 * that the platform layer runs.
 */
#include "programs/egg/egg_app.h"

#include "core/settings.h"
#include "programs/egg/options.h"
#include "res/program_resources.h"
#include "shell/egg_window.h"

CEggApp theApp;

CEggApp::CEggApp() : CWinApp(ProgramResources()) {}

std::optional<int> CEggApp::ReadCommandLine() {
    return ReadEggCommandLine(Arguments(), EggSettings);
}

BOOL CEggApp::InitInstance() {
    return StartMainWindow(*this, new CEggWindow);
}
