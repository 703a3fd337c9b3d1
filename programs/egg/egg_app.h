// The application: its start-up creates and shows the one main window.
#pragma once

#include "platform/app.h"

class CEggApp : public CWinApp {
public:
    // Hands the program's menu and dialog templates to the platform.
    CEggApp();
    ~CEggApp() override = default;

    // Takes the settings from the command line, before any window: bad options end the
    // program with exit code 2, --help and --version with 0.
    std::optional<int> ReadCommandLine() override;

    // Creates the main window and shows it as the starter asked. FALSE, which ends start-up,
    // when the window could not be created.
    BOOL InitInstance() override;
};

extern CEggApp theApp;
